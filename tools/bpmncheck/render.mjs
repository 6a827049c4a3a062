// Imports and draws the files in bpmn-js inside headless Chromium (the
// system's /usr/bin/chromium, no browser of npm's) through --dump-dom.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = (name) => fileURLToPath(new URL(name, import.meta.url));
const viewer = here('node_modules/bpmn-js/dist/bpmn-viewer.development.js');

export function browser() {
  return process.env.BPMNCHECK_CHROMIUM || '/usr/bin/chromium';
}

// Returns { name: { planes, problems } } or throws when the browser gave no result.
export function render(files) {
  const dir = mkdtempSync(join(tmpdir(), 'bpmncheck-'));
  try {
    // '<' escaped so no file can close the script element it sits in.
    const data = JSON.stringify(files).replace(/</g, '\\u003c');
    const page = join(dir, 'page.html');
    writeFileSync(page, `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<script id="files" type="application/json">${data}</script>
<script src="${viewer}"></script>
<script src="${here('page.js')}"></script>
</body></html>`);
    const run = spawnSync(browser(), [
      '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-dev-shm-usage',
      `--user-data-dir=${join(dir, 'profile')}`, '--virtual-time-budget=60000', '--dump-dom', `file://${page}`,
    ], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024, timeout: 180000 });
    if (run.error)
      throw new Error(`${browser()} did not run: ${run.error.message}`);
    const found = /BPMNCHECK-BEGIN([A-Za-z0-9+/=]*)BPMNCHECK-END/.exec(run.stdout || '');
    if (!found)
      throw new Error(`${browser()} gave no result (exit ${run.status}): ${(run.stderr || '').slice(-2000)}`);
    const { results, pageErrors } = JSON.parse(Buffer.from(found[1], 'base64').toString('utf8'));
    const byName = {};
    for (const r of results)
      byName[r.name] = r;
    if (pageErrors.length)
      for (const r of results)
        r.problems.push(...pageErrors.map((e) => `page error: ${e}`));
    return byName;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
