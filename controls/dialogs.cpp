#include "controls/dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {
Dialogs* current = nullptr;

QWidget* parentWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}
} // namespace

QString messageText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

namespace {
// Texts are shown as they are: a platform reply holding "<b>" shows "<b>".
int showBox(QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, messageText(text), buttons, parentWindow());
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}
} // namespace

void WidgetDialogs::notice(const QString& text)
{
    showBox(QMessageBox::Warning, QStringLiteral("Atenção"), text, QMessageBox::Ok);
}

bool WidgetDialogs::question(const QString& title, const QString& text)
{
    return showBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void WidgetDialogs::error(const QString& text)
{
    showBox(QMessageBox::Critical, QStringLiteral("Trevalo"), text, QMessageBox::Ok);
}

Dialogs& dialogs()
{
    static WidgetDialogs widgets;
    return current ? *current : widgets;
}

void setDialogs(Dialogs* service)
{
    current = service;
}
