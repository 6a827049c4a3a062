// Runs the independent BPMN readers over the files named on the command
// line. Prints each problem as "file: reader: message" and a closing count;
// exits 1 when any reader reports a problem, 2 when a reader could not run.
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { parse } from './parse.mjs';
import { lint } from './lint.mjs';
import { render } from './render.mjs';

const paths = process.argv.slice(2);
if (paths.length === 0) {
  console.error('usage: node check.mjs FILE.bpmn...');
  process.exit(2);
}

let problems = 0;
const report = (path, reader, message) => {
  ++problems;
  console.log(`${path}: ${reader}: ${message}`);
};

try {
  const files = paths.map((path, i) => ({ name: `${i}:${basename(path)}`, path, xml: readFileSync(path, 'utf8') }));
  for (const f of files) {
    const parsed = await parse(f.xml);
    parsed.problems.forEach((m) => report(f.path, 'bpmn-moddle', m));
    if (parsed.definitions)
      (await lint(parsed.definitions, parsed.elementsById)).forEach((m) => report(f.path, 'bpmnlint', m));
  }
  const drawn = render(files.map(({ name, xml }) => ({ name, xml })));
  let planes = 0;
  for (const f of files) {
    const r = drawn[f.name];
    if (!r) {
      report(f.path, 'bpmn-js', 'no result');
      continue;
    }
    planes += r.planes;
    // Counted in the text, apart from any reader: no diagram may go unopened.
    const diagrams = (f.xml.match(/<([\w.-]+:)?BPMNDiagram[\s>\/]/g) || []).length;
    if (r.planes !== diagrams)
      report(f.path, 'bpmn-js', `${r.planes} of ${diagrams} diagrams drawn`);
    r.problems.forEach((m) => report(f.path, 'bpmn-js', m));
  }
  console.log(`bpmncheck: ${files.length} files, ${planes} planes drawn, ${problems} problems`);
} catch (err) {
  console.log(`bpmncheck: a reader could not run: ${err.stack || err.message}`);
  process.exit(2);
}
process.exit(problems ? 1 : 0);
