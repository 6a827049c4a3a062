#pragma once

#include <QString>

class LoadCommand;
class ModelFiles;
class QWidget;

// The model named on the command line, opened at start as "Load" opens
// one: after the question about unsaved changes (a model restored after a
// crash is unsaved), and into the recent lists. A server that wants a
// password it was not given asks for it through the server dialog, filled
// in with the URL's login. A failure throws, as a failed "Load" does.
void OpenStartModel(QWidget *parent, ModelFiles &files, LoadCommand &load, const QString &model);
