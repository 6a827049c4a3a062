#pragma once

#include "editfixture.h"

#include <QStringList>
#include <QTemporaryDir>

// The editor with a model loaded from a file, for steps taken back and
// forward: what a step must restore is compared as a whole.
class UndoFixture : public EditFixture
{
public:
    // Saves the model described as text (see storage/modeltext.h) into a
    // new file, with the designed table Staff (ID, Dept), and loads it.
    void loadModel(const QString &text);

    // The model as a load would give it back, selection aside, with the
    // designed tables in their order.
    QString model() const;
    // The rows a save writes now, table by table.
    QStringList savedRows();

    // Right press on the element of slot, choosing item in the menu that
    // opens for it (only the first menu: other elements under the point get
    // none).
    void chooseFor(int slot, const QString &item);
    // Opens the naming dialog of the element of slot and stores the texts.
    void name(int slot, const QString &upper, const QString &lower = QString());

    // The undo history's texts and state.
    int steps() const;
    QString undoText() const;

private:
    QTemporaryDir m_files;
    int m_count = 0;
};
