/*
 * Column lists written as X-macros: each list calls a caller-supplied X once per column with six
 * arguments, so one list can be expanded into field definitions, grid labels and value-form tables
 * that stay in step with each other. Because a list's order is the order of its record set's
 * select, a column added to the select must go in at the same place in the list, or every later
 * field reads the wrong column. Kind names a ColumnKind enumerator. Integer columns carry size 0,
 * the FieldDef default, since size counts only characters of text. An empty label makes
 * Field::DisplayLabel fall back to the column name, so every user column, none of them labelled or
 * required, shows its raw name in grids.
 */
#pragma once

// The columns of the five tables, in the order their record sets select
// them: name, kind, size in characters, required, grid label, and the form
// their values are kept in whatever way they were typed, pasted or copied
// (ValueForm, checks/valueforms.h).

#define TREVALO_USUARIOS_COLUMNS(X)                                                                \
    X(CODIGO, Text, 5, false, "", AsTyped)                                                         \
    X(NOME, Text, 30, false, "", AsTyped)                                                          \
    X(SENHA, Text, 6, false, "", AsTyped)                                                          \
    X(LIBERA, Text, 202, false, "", AsTyped)                                                       \
    X(MASTER, Text, 1, false, "", AsTyped)

// The company table's Integer CODIGO is not marked required, unlike the BCECODIGO, BCOCODIGO and
// BCVCODIGO codes, so a post does not demand it. Its CNPJ holds 18 characters kept as typed, while
// BCECNPJ holds 14 in the Cnpj form; a value longer than 14 characters set on BCECNPJ is cut to 14
// by SetAsString. CNPJ and CEP have empty labels, so grids title them CNPJ and CEP.
#define TREVALO_EMPRESA_COLUMNS(X)                                                                 \
    X(CODIGO, Integer, 0, false, "Código", AsTyped)                                                \
    X(NOME, Text, 40, false, "Razão Social", AsTyped)                                              \
    X(CNPJ, Text, 18, false, "", AsTyped)                                                          \
    X(NOME1, Text, 40, false, "Fantasia", AsTyped)                                                 \
    X(ENDERECO, Text, 40, false, "Endereço", AsTyped)                                              \
    X(COMPL, Text, 40, false, "Complemento", AsTyped)                                              \
    X(BAIRRO, Text, 30, false, "Bairro", AsTyped)                                                  \
    X(CIDADE, Text, 30, false, "Cidade", AsTyped)                                                  \
    X(ESTADO, Text, 2, false, "UF", AsTyped)                                                       \
    X(CEP, Text, 10, false, "", AsTyped)                                                           \
    X(NLOCAL, Text, 10, false, "Número", AsTyped)                                                  \
    X(TELEFONE, Text, 30, false, "Telefone", AsTyped)                                              \
    X(EMAIL, Text, 40, false, "e-mail", AsTyped)                                                   \
    X(COD_MUN, Text, 9, false, "Cód. Mun.", AsTyped)

// Only BCECODIGO is required here. BCECNPJ, BCECEP and BCETELEFONE are each kept in their own
// form, and fitsColumn measures a value after storedForm has put it in that form, so the sizes 14,
// 8 and 11 bound the converted text, not what was typed. The date columns are plain Text of 20
// characters, read, compared by Locate and written back as text like any other Text column.
#define TREVALO_BOLETOCEDENTE_COLUMNS(X)                                                           \
    X(BCECODIGO, Integer, 0, true, "Código", AsTyped)                                              \
    X(BCERAZAO, Text, 200, false, "Razão Social", AsTyped)                                         \
    X(BCEFANTASIA, Text, 200, false, "Nome Fantasia", AsTyped)                                     \
    X(BCECNPJ, Text, 14, false, "CNPJ", Cnpj)                                                      \
    X(BCELOGRADOURO, Text, 200, false, "Logradouro", AsTyped)                                      \
    X(BCENUMERO, Text, 10, false, "Número", AsTyped)                                               \
    X(BCECOMPLEMENTO, Text, 100, false, "Complemento", AsTyped)                                    \
    X(BCEBAIRRO, Text, 100, false, "Bairro", AsTyped)                                              \
    X(BCECEP, Text, 8, false, "CEP", Cep)                                                          \
    X(BCECODIBGECIDADE, Text, 7, false, "Cód. IBGE Cidade", AsTyped)                               \
    X(BCETELEFONE, Text, 11, false, "Telefone", Telephone)                                         \
    X(BCEEMAIL, Text, 150, false, "e-mail", AsTyped)                                               \
    X(BCEIDCEDENTE, Text, 20, false, "ID Cedente", AsTyped)                                        \
    X(BCEDATACRIADO, Text, 20, false, "Data Criado", AsTyped)                                      \
    X(BCEDATAATUALIZADO, Text, 20, false, "Data Atualizado", AsTyped)                              \
    X(BCETOKEN, Text, 32, false, "TOKEN", AsTyped)                                                 \
    X(BCETOKENESALES, Text, 32, false, "TOKEN eSales", AsTyped)                                    \
    X(BCESITUACAO, Text, 20, false, "Situação", AsTyped)                                           \
    X(BCECODSOFTWAREHOUSE, Text, 20, false, "Cód. Software House", AsTyped)                        \
    X(BCECONFIGEMAIL, Text, 150, false, "Config e-mail", AsTyped)                                  \
    X(BCECONFIGNOTIFICACAO, Text, 100, false, "Config Notificação", AsTyped)                       \
    X(BCEMOTIVOINATIVACAO, Text, 150, false, "Motivo Inativação", AsTyped)                         \
    X(BCEDATAATIVACAO, Text, 20, false, "Data Ativação", AsTyped)                                  \
    X(BCEDATAINATIVACAO, Text, 20, false, "Data Inativação", AsTyped)                              \
    X(BCECERTIFICADO, Text, 20, false, "Certificado", AsTyped)                                     \
    X(BCEVENCIMENTOCERTIFICADO, Text, 20, false, "Vencimento Certificado", AsTyped)

// BCEIDCEDENTE and BCECNPJ repeat the cedente table's columns with the same kind, size and form;
// only the label of BCECNPJ differs. A value copied from a cedente row therefore keeps its form
// and fits here unchanged. The many one-character columns keep only the first character of any
// longer text set through SetAsString, so a two-letter value typed into one of them is silently
// shortened.
#define TREVALO_BOLETOCONTA_COLUMNS(X)                                                             \
    X(BCOCODIGO, Integer, 0, true, "Código", AsTyped)                                              \
    X(BCOCONTACODIGOBANCO, Text, 3, false, "Cód. Banco", AsTyped)                                  \
    X(BCOCONTAAGENCIA, Text, 4, false, "Agência", AsTyped)                                         \
    X(BCOCONTAAGENCIADV, Text, 1, false, "DV Agência", AsTyped)                                    \
    X(BCOCONTANUMERO, Text, 20, false, "Número Conta", AsTyped)                                    \
    X(BCOCONTANUMERODV, Text, 1, false, "DV Número Conta", AsTyped)                                \
    X(BCOCONTATIPO, Text, 8, false, "Tipo de Conta", AsTyped)                                      \
    X(BCOCONTACODBENEFICIARIO, Text, 10, false, "Cód. Beneficiário", AsTyped)                      \
    X(BCOCONTACODBANCOCORRESP, Text, 3, false, "Cód. Banco Correspondente", AsTyped)               \
    X(BCOCONTACODIGOEMPRESA, Text, 10, false, "Cód. Empresa", AsTyped)                             \
    X(BCOCONTAVALIDACAOATIVA, Text, 1, false, "Validação Ativa", AsTyped)                          \
    X(BCOCONTAIMPRATUALIZADA, Text, 1, false, "Impressão Atualizada", AsTyped)                     \
    X(BCOCONTAIMPRATUALIZADAALT, Text, 1, false, "Imp. Atualizada Alteração", AsTyped)             \
    X(BCOCONTAIMPRATUALIZADALIQ, Text, 1, false, "Imp. Atualizada Liquidado", AsTyped)             \
    X(BCODATACRIADO, Text, 20, false, "Data Criação", AsTyped)                                     \
    X(BCODATAATUALIZADO, Text, 20, false, "Data Atualização", AsTyped)                             \
    X(BCOSTATUS, Text, 15, false, "Status", AsTyped)                                               \
    X(BCOCONTAID, Text, 20, false, "ID Conta", AsTyped)                                            \
    X(BCOCONTAATIVA, Text, 1, false, "Conta Ativa", AsTyped)                                       \
    X(BCEIDCEDENTE, Text, 20, false, "ID Cedente", AsTyped)                                        \
    X(BCECNPJ, Text, 14, false, "CNPJ do Cedente", Cnpj)

// BCOCONTAID has the same kind, size and form as the account table's column, so a text read from
// one fits the other unchanged, and findRow or Locate, which compare text exactly, match it across
// the two record sets. BCVCONVENIOAPISECRET is the only column of the five tables kept in the
// Secret form. BCVCODIGO is required like the other boleto codes.
#define TREVALO_BOLETOCONVENIO_COLUMNS(X)                                                          \
    X(BCVCODIGO, Integer, 0, true, "Cód. Convênio", AsTyped)                                       \
    X(BCOCONTAID, Text, 20, false, "ID Conta", AsTyped)                                            \
    X(BCVCONVENIONUMERO, Text, 20, false, "Número Convênio", AsTyped)                              \
    X(BCVCONVENIODESCRICAO, Text, 50, false, "Descrição Convênio", AsTyped)                        \
    X(BCVCONVENIOCARTEIRA, Text, 15, false, "Carteira", AsTyped)                                   \
    X(BCVCONVENIOCARTEIRACODIGO, Text, 1, false, "Cód. Carteira", AsTyped)                         \
    X(BCVCONVENIOESPECIE, Text, 10, false, "Espécie", AsTyped)                                     \
    X(BCVCONVENIOPADRAOCNAB, Text, 3, false, "Padrão CNAB", AsTyped)                               \
    X(BCVCONVENIOREINICIARDIARIA, Text, 1, false, "Reiniciar Diariamente", AsTyped)                \
    X(BCVCONVENIONUMEROREMESSA, Text, 10, false, "Número Remessa", AsTyped)                        \
    X(BCVCONVENIODENSIDAREMESSA, Text, 10, false, "Densidade Remessa", AsTyped)                    \
    X(BCVCONVENIOREGINSTA, Text, 1, false, "Registra Instantâneo", AsTyped)                        \
    X(BCVCONVENIOAPIID, Text, 20, false, "IP API", AsTyped)                                        \
    X(BCVCONVENIOAPIKEY, Text, 20, false, "Key API", AsTyped)                                      \
    X(BCVCONVENIOAPISECRET, Text, 20, false, "Secret API", Secret)                                 \
    X(BCVCONVENIOESTACAO, Text, 20, false, "Estação", AsTyped)                                     \
    X(BCVCONVENIONOSSONUMEROBANCO, Text, 1, false, "Banco Controla Nosso Núm", AsTyped)            \
    X(BCVCONVENIONOSSONUMCONCILIA, Text, 1, false, "Concilia Nosso Número", AsTyped)               \
    X(BCVCONVENIOTIPOWEBSERVICE, Text, 10, false, "Tipo Web Service", AsTyped)                     \
    X(BCVCONVENIOCONSULTAWS, Text, 1, false, "Consulta Web Service", AsTyped)                      \
    X(BCVCONVENIONUMEROCONTRATO, Text, 20, false, "Número Contrato", AsTyped)                      \
    X(BCVCONVENIOVERSAOLAYOUTARQ, Text, 20, false, "Versão Layout Arquivo", AsTyped)               \
    X(BCVCONVENIOALTWEBSERVICE, Text, 1, false, "Altera Boleto via Web Service", AsTyped)          \
    X(BCVCONVENIODATACRIADO, Text, 20, false, "Data Criação", AsTyped)                             \
    X(BCVCONVENIODATAATUALIZADO, Text, 20, false, "Data Atualização", AsTyped)
