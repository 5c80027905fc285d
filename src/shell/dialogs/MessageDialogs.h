// The two modal questions and reports every part of the desktop program goes through, and the
// "Important!" note before a restore. Safe to call from inside a running scan: each runs its own
// modal loop and returns when its dialog has closed.
#pragma once

#include <QString>

#include <memory>

class QWidget;
class TForm4b;

// Shows the text in the Information dialog (Form4a) centred on the screen; returns when it is
// closed. Without a Form4a (before the main window exists) a dialog is made for this one message.
void ShowInformation(const QString& text);

// Asks the question in the Confirmation dialog (Form4b) and returns its Answer: "Yes" when Yes
// was pressed, otherwise "No". Without a Form4b a dialog is made for this one question.
QString AskConfirmation(const QString& text);

// Makes the Confirmation dialog that lives as long as the application: main() calls it once,
// right after the main window, and keeps it until app.exec() has returned.
std::unique_ptr<TForm4b> CreateConfirmationDialog();

// Shows the "Important!" note modally, made anew and released after it closed. True when the
// box was checked and Continue pressed, i.e. the note is now off for good.
bool ShowImportantNote(QWidget* parent = nullptr);
