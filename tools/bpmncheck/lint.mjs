// bpmnlint with the recommended rules, less those switched off in
// .bpmnlintrc beside this file; every report not excepted in
// exceptions.mjs is a problem.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { excepted } from './exceptions.mjs';

const require = createRequire(import.meta.url);
const Linter = require('bpmnlint/lib/linter');
const NodeResolver = require('bpmnlint/lib/resolver/node-resolver');

const config = JSON.parse(readFileSync(new URL('.bpmnlintrc', import.meta.url), 'utf8'));

// elementsById: the ids bpmn-moddle read, to tell an excepted report by its element's type.
export async function lint(definitions, elementsById) {
  const linter = new Linter({ config, resolver: new NodeResolver({ require }) });
  const results = await linter.lint(definitions);
  const problems = [];
  for (const [rule, reports] of Object.entries(results))
    for (const r of reports.filter((r) => !excepted(rule, elementsById[r.id])))
      problems.push(`${rule} (${r.category}): ${r.id || ''} ${r.message}`);
  return problems;
}
