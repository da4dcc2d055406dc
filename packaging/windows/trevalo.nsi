; Trevalo's Windows installer, made by scripts/windows with Debian's NSIS:
;   makensis -DVERSION=1.0.033 -DDIST=folder-of-the-zip -DOUTFILE=setup.exe trevalo.nsi
; Per machine, into Program Files, with a Start-menu entry and an
; uninstaller; /S installs and uninstalls silently. Connect.ini, which the
; company writes beside trevalo.exe, is never replaced nor removed.

; A 64-bit installer, like the program: it runs where the program can.
Target amd64-unicode
!include MUI2.nsh
!include LogicLib.nsh

Name "Trevalo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Trevalo"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "Trevalo ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trevalo"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TEXT "O Trevalo foi instalado em $INSTDIR.$\r$\n$\r$\nO programa lê Connect.ini nessa pasta: se ainda não há um, copie Connect.ini.exemplo para Connect.ini e preencha-o (é preciso ser administrador para gravá-lo ali). Um Connect.ini que já existia foi mantido como estava."
!define MUI_FINISHPAGE_RUN "$INSTDIR\trevalo.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Trevalo"
  SetOutPath "$INSTDIR"
  ; The zip's folder holds no Connect.ini, only its example.
  File /r "${DIST}\*.*"
  ${If} ${FileExists} "$INSTDIR\Connect.ini"
    DetailPrint "Connect.ini já existia em $INSTDIR e foi mantido como estava."
  ${Else}
    DetailPrint "Não há Connect.ini em $INSTDIR: copie Connect.ini.exemplo para Connect.ini e preencha-o."
  ${EndIf}

  CreateShortcut "$SMPROGRAMS\Trevalo.lnk" "$INSTDIR\trevalo.exe"

  WriteUninstaller "$INSTDIR\desinstalar.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Trevalo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\trevalo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; What the installer put there, by name: Connect.ini and anything else the
; company added stay, and so does the folder that holds them.
Section "Uninstall"
  Delete "$SMPROGRAMS\Trevalo.lnk"
  Delete "$INSTDIR\trevalo.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\Connect.ini.exemplo"
  Delete "$INSTDIR\LEIA-ME.txt"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\sql"
  RMDir /r "$INSTDIR\licencas"
  Delete "$INSTDIR\desinstalar.exe"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} ${FileExists} "$INSTDIR\Connect.ini"
    DetailPrint "Connect.ini foi mantido em $INSTDIR."
    MessageBox MB_OK|MB_ICONINFORMATION "O Trevalo foi removido. Connect.ini foi mantido em $INSTDIR." /SD IDOK
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd
