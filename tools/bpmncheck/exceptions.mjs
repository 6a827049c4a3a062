// Reports of a rule that stays on but that the model cannot avoid for one
// kind of element: a switch has no name in the model, and lanes (the people
// responsible) hold tasks placed anywhere on the canvas, so they carry no shape.
export const exceptions = {
  'label-required': ['bpmn:ExclusiveGateway'],
  'no-bpmndi': ['bpmn:Lane'],
};

export function excepted(rule, element) {
  return !!element && (exceptions[rule] || []).includes(element.$type);
}
