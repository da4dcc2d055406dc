#pragma once

#include "controls/datawindow.h"

class DBEdit;
class DBText;

// The beneficiary data-entry window: edits the current row of
// qrBoletoCedente in place; "Gravar" posts it, anything else discards.
class TfrmCedenteDados : public DataWindow
{
    Q_OBJECT
public:
    explicit TfrmCedenteDados(QWidget* parent = nullptr);

    DBText* dbCodigo;
    DBEdit* dbCNPJ;
    DBEdit* DBEdit12;
    DBEdit* dbSituacao;
    DBEdit* dbRazao;
    DBEdit* dbFantasia;
    DBEdit* dbLogradouro;
    DBEdit* dbNumero;
    DBEdit* dbComplemento;
    DBEdit* dbBairro;
    DBEdit* dbCEP;
    DBEdit* dbCodIBGECidade;
    DBEdit* dbTelefone;
    DBEdit* dbEmail;
    DBEdit* dbDataCriado;
    DBEdit* dbDataAtualizado;
    DBEdit* dbTOKEN;
    DBEdit* dbTOKENeSales;
    DBEdit* dbConfigEmail;
    DBEdit* dbConfigNotificacao;
    DBEdit* dbMotivoInativacao;
    DBEdit* dbDataAtivacao;
    DBEdit* dbDataInativacao;
    DBEdit* dbVencimentoCertificado;
    DBEdit* dbCertificado;

    void FormShow() override;
};

// The data-entry window made last; each alter makes a new one, and the old
// ones stay hidden until the program ends.
extern TfrmCedenteDados* frmCedenteDados;
