#pragma once

class ModelFiles;
class QWidget;
struct DiagramState;

// "Экспорт BPMN…": the whole model into a BPMN 2.0 file chosen in the save
// dialog. "Импорт BPMN…": a BPMN file made into a new model database file,
// which is then opened as "Load" opens one; what the file held that the
// model has no place for is told in one message.
class BpmnCommands
{
public:
    BpmnCommands(const DiagramState &model, ModelFiles &files) : m_model(model), m_files(files) { }

    void exportModel(QWidget *dialogParent);
    void importModel(QWidget *dialogParent);

private:
    const DiagramState &m_model;
    ModelFiles &m_files;
};
