// The About dialog: product name, the maker's notice, the version and four links to the maker's
// pages, each opened in the user's web browser while the dialog stays open.
#pragma once

#include "shell/skin/SkinnedWindow.h"

#include <QString>

class LinkLabel;

// The version the dialog names, as the settings store records it.
inline constexpr char ProductVersion[] = "2.4";

class TForm3a : public SkinnedWindow {
    Q_OBJECT

public:
    explicit TForm3a(QWidget* parent = nullptr);

    QLabel* ActionLabel = nullptr;
    QLabel* ProduceLabel = nullptr;
    QLabel* VersionLabel = nullptr;
    LinkLabel* Label1 = nullptr; // website
    LinkLabel* Label2 = nullptr; // support
    LinkLabel* Label3 = nullptr; // licence agreement
    LinkLabel* Label4 = nullptr; // privacy policy

    void Label1Click();
    void Label2Click();
    void Label3Click();
    void Label4Click();
    void Button1Click();

private:
    void CreateForm();
};
