#pragma once

#include <QWidget>

struct DiagramState;
class ModelHistory;
class QLineEdit;
class QPushButton;

namespace platform {
class Connection;
class Query;
} // namespace platform

// Holds the save command; never shown.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    TForm2(DiagramState &model, ModelHistory &history, platform::Connection &connection, platform::Query &query, QWidget *parent = nullptr);

    QLineEdit *Edit1;     // "Edit1"; read by nothing
    QPushButton *Button1; // "Button1"

    // "Button1", pressed by the main window's "Save": the whole model into
    // the open model database, which then holds the model as it is.
    void Button1Click();

private:
    DiagramState &m_model;
    ModelHistory &m_history;
    platform::Connection &m_connection;
    platform::Query &m_query;
};
