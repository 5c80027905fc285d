#include "shell/Unit1.h"

#include <QLabel>
#include <QVBoxLayout>

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle("Quillory");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Quillory", this));
    resize(640, 420);
}
