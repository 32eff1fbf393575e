; The per-user setup of Tessaro for Windows (tessaro-setup-<version>.exe), made by makensis from
; the files cmake/WindowsPackaging.cmake gathers into a staging folder. It installs without
; administrator rights into the user's own program folder ($LOCALAPPDATA\Programs\Tessaro), adds
; a link to the start menu, optionally starts Tessaro with Windows (the user's Run key), and
; registers an uninstaller under HKCU. The user's data (INI and audit files in the documents of
; all users, C:\Users\Public\Documents\Velmora\tessaro\, and the secrets in the Credential
; Manager) is never touched by either.
;
; Defined by the build (makensis -D...):
;   TESSARO_VERSION      the project version (1.1.0.0)
;   TESSARO_FILE_VERSION its four numbers, for the version resource
;   TESSARO_FILES        the files of the staging folder (files.nsh): the macros TessaroInstallFiles,
;                        TessaroRemoveFiles and TessaroCheckFiles, and TESSARO_SIZE_KB
;   TESSARO_OUTFILE      the setup's path
;
; Command line: /S silent; /D=FOLDER another folder (last, unquoted); /AUTOSTART ticks "Mit
; Windows starten", /NOAUTOSTART unticks it (without either, an update keeps what was chosen).
; Exit codes: 0 installed, 1 cancelled by the user, 2 stopped (Tessaro runs or a file of the
; installation is in use; nothing was changed).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "${TESSARO_FILES}"

!define TESSARO_UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaro"
!define TESSARO_RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Tessaro"
OutFile "${TESSARO_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tessaro"
; An update goes where the last installation went.
InstallDirRegKey HKCU "${TESSARO_UNINST_KEY}" "InstallLocation"
BrandingText "Tessaro ${TESSARO_VERSION}"

VIProductVersion "${TESSARO_FILE_VERSION}"
VIFileVersion "${TESSARO_FILE_VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "Tessaro"
VIAddVersionKey /LANG=1031 "CompanyName" "Velmora"
VIAddVersionKey /LANG=1031 "FileDescription" "Tessaro ${TESSARO_VERSION} Setup"
VIAddVersionKey /LANG=1031 "FileVersion" "${TESSARO_VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${TESSARO_VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Velmora"
VIAddVersionKey /LANG=1031 "OriginalFilename" "tessaro-setup-${TESSARO_VERSION}.exe"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\tessaro.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Tessaro jetzt starten"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

; Stops before anything is changed while a file of the installation is in use: the running
; Tessaro holds its program file and DLLs, and Windows refuses to open them for writing. A
; silent setup would otherwise skip what it cannot replace and still end with 0, leaving a
; program of two versions. With a window the user may end Tessaro and try again.
!macro TessaroStopWhileInUse UN
Function ${UN}TessaroStopWhileInUse
    retry:
    StrCpy $R0 ""
    !insertmacro TessaroCheckFiles
    ${If} $R0 != ""
        MessageBox MB_RETRYCANCEL|MB_ICONSTOP "Tessaro läuft noch, oder eine seiner Dateien ist in Gebrauch:$\r$\n$R0$\r$\n$\r$\nBitte beenden Sie Tessaro („Beenden“ im Menü des Symbols im Infobereich) und wählen Sie „Wiederholen“. Es wurde nichts verändert." /SD IDCANCEL IDRETRY retry
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro TessaroStopWhileInUse ""
!insertmacro TessaroStopWhileInUse "un."

Section "-Tessaro" SecProgram
    Call TessaroStopWhileInUse
    SetOverwrite on
    !insertmacro TessaroInstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "${TESSARO_UNINST_KEY}" "DisplayName" "Tessaro"
    WriteRegStr HKCU "${TESSARO_UNINST_KEY}" "DisplayVersion" "${TESSARO_VERSION}"
    WriteRegStr HKCU "${TESSARO_UNINST_KEY}" "Publisher" "Velmora"
    WriteRegStr HKCU "${TESSARO_UNINST_KEY}" "DisplayIcon" "$\"$INSTDIR\tessaro.exe$\""
    WriteRegStr HKCU "${TESSARO_UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${TESSARO_UNINST_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
    WriteRegStr HKCU "${TESSARO_UNINST_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
    WriteRegDWORD HKCU "${TESSARO_UNINST_KEY}" "EstimatedSize" ${TESSARO_SIZE_KB}
    WriteRegDWORD HKCU "${TESSARO_UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${TESSARO_UNINST_KEY}" "NoRepair" 1

    CreateShortcut "$SMPROGRAMS\Tessaro.lnk" "$INSTDIR\tessaro.exe" "" "$INSTDIR\tessaro.exe" 0 SW_SHOWNORMAL \
        "" "Messwerte per MQTT in die aktive Anwendung tippen"

    ; The choice of the component below counts as it stands now: an update without it takes
    ; Tessaro out of the start.
    DeleteRegValue HKCU "${TESSARO_RUN_KEY}" "Tessaro"
SectionEnd

Section /o "Mit Windows starten" SecAutostart
    WriteRegStr HKCU "${TESSARO_RUN_KEY}" "Tessaro" "$\"$INSTDIR\tessaro.exe$\""
SectionEnd

Function .onInit
    ; An update keeps the start with Windows where it was chosen before.
    ClearErrors
    ReadRegStr $0 HKCU "${TESSARO_RUN_KEY}" "Tessaro"
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecAutostart}
    ${EndIf}
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/AUTOSTART" $0
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecAutostart}
    ${EndIf}
    ClearErrors
    ${GetOptions} $1 "/NOAUTOSTART" $0
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
FunctionEnd

; Removes exactly what the setup installed, by its own list; the folder goes only when nothing
; else is left in it.
Section "Uninstall"
    Call un.TessaroStopWhileInUse
    DeleteRegValue HKCU "${TESSARO_RUN_KEY}" "Tessaro"
    Delete "$SMPROGRAMS\Tessaro.lnk"
    !insertmacro TessaroRemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${TESSARO_UNINST_KEY}"
SectionEnd
