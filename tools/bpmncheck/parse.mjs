// bpmn-moddle reads a file; every warning it gives is a problem.
import BpmnModdle from 'bpmn-moddle';

export async function parse(xml) {
  const moddle = new BpmnModdle();
  try {
    const { rootElement, elementsById, warnings } = await moddle.fromXML(xml);
    return { definitions: rootElement, elementsById, problems: warnings.map((w) => w.message) };
  } catch (err) {
    return { definitions: null, problems: [`not read: ${err.message}`] };
  }
}
