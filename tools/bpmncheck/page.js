// Runs in headless Chromium: bpmn-js imports each file, then opens every
// BPMNDiagram and looks for every shape and edge of its plane on the canvas.
/* global BpmnJS */
(async function () {
  const files = JSON.parse(document.getElementById('files').textContent);
  const results = [];
  const pageErrors = [];
  window.addEventListener('error', (e) => pageErrors.push(String(e.message)));
  for (const file of files) {
    const problems = [];
    const container = document.createElement('div');
    container.style.width = '1200px';
    container.style.height = '800px';
    document.body.appendChild(container);
    const viewer = new BpmnJS({ container });
    let planes = 0;
    try {
      const imported = await viewer.importXML(file.xml);
      imported.warnings.forEach((w) => problems.push(`import: ${w.message}`));
      for (const diagram of viewer.getDefinitions().diagrams || []) {
        const opened = await viewer.open(diagram);
        opened.warnings.forEach((w) => problems.push(`open ${diagram.id}: ${w.message}`));
        const registry = viewer.get('elementRegistry');
        // The plane is the canvas's root; each of its shapes and edges is drawn.
        const root = viewer.get('canvas').getRootElement();
        if (!root.businessObject || !diagram.plane.bpmnElement || root.businessObject.id !== diagram.plane.bpmnElement.id)
          problems.push(`plane ${diagram.id}: not the canvas's root`);
        for (const di of diagram.plane.planeElement || []) {
          const id = di.bpmnElement && di.bpmnElement.id;
          if (!id || !registry.getGraphics(id))
            problems.push(`plane ${diagram.id}: ${di.id} (${id}) not drawn`);
        }
        ++planes;
      }
    } catch (err) {
      problems.push(`not imported: ${err.message}`);
    }
    viewer.destroy();
    container.remove();
    results.push({ name: file.name, planes, problems });
  }
  const out = document.createElement('pre');
  out.id = 'result';
  const json = JSON.stringify({ results, pageErrors });
  out.textContent = 'BPMNCHECK-BEGIN' + btoa(unescape(encodeURIComponent(json))) + 'BPMNCHECK-END';
  document.body.appendChild(out);
})();
