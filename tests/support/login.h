#pragma once

#include "app/untLogin.h"
#include "app/untPrincipal.h"
#include "support/scripteddialogs.h"

#include <QLineEdit>
#include <QPushButton>

// Shows the main window and, at the login window it opens, types
// `password` key by key (accents too) and presses "Entrar". The main window
// has finished its first show when this returns only if the login worked:
// callers check what they expect of it.
inline void showAndLogIn(TfrmPrincipal& frm, const QString& password)
{
    onModal([password](QWidget* modal) {
        auto* login = qobject_cast<TfrmLogin*>(modal);
        if (!login)
            return;
        typeCharacters(login->edtSenha, password);
        login->btnEntrar->click();
    });
    frm.show();
}
