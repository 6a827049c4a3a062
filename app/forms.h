#pragma once

#include "app/lazywindow.h"

class QString;

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;

// The seven windows. The program's start makes Form1 and Form6 and the
// others when first used; CreateForms makes all of them.
extern TForm1 *Form1;
extern LazyWindow<TForm2> Form2;
extern LazyWindow<TForm3> Form3;
extern LazyWindow<TForm4> Form4;
extern LazyWindow<TForm5> Form5;
extern TForm6 *Form6;
extern LazyWindow<TForm7> Form7;

// Makes the windows, all hidden: Form1, Form6 (whose creation lays out the
// empty conceptual model; its surface waits for its first use), Form3,
// Form4, Form5, Form2, Form7.
void CreateForms();
// Destroys them again (the end of the program, or of a test).
void DestroyForms();

// After CreateForms: shows the main window, offers back a model kept after
// a crash, then opens model (a file or a server URL) when one is named.
void ShowEditor(const QString &model);

// The whole program: the command-line options that need no window, else
// start-up, the message loop until the main window is closed, and the
// general error catcher around both, which answers 0.
int RunApplication(int argc, char **argv);
