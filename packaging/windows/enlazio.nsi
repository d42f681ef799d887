; SPDX-License-Identifier: MIT
; Purpose: the Windows installer: both programs into the timetable program's folder, a Start-menu shortcut, an uninstaller in the list of programs.
;
; Built by scripts/package-installer.sh, which passes (makensis -INPUTCHARSET UTF8 -D...):
;   VERSION    the project's version, x.y.z (from CMakeLists.txt)
;   STAGE      a folder holding the zip's files (enlazio.exe, enlazio-cli.exe, ayuda/, README.md, LICENSE.txt, licencias/)
;   FILES_NSH  an include that defines the macros INSTALL_FILES and REMOVE_FILES for exactly those files
;   OUTFILE    the installer to write
; Silent: instalador.exe /S /D=C:\Aularis ; desinstalar-enlazio.exe /S

!ifndef VERSION
  !error "Falta -DVERSION: use scripts/package-installer.sh"
!endif
!ifndef STAGE
  !error "Falta -DSTAGE: use scripts/package-installer.sh"
!endif
!ifndef FILES_NSH
  !error "Falta -DFILES_NSH: use scripts/package-installer.sh"
!endif
!ifndef OUTFILE
  !error "Falta -DOUTFILE: use scripts/package-installer.sh"
!endif

; The programs are 64-bit only, so the installer is too: it writes the 64-bit registry view and
; never starts on a system that could not run what it installs.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true
; For the whole machine: the timetable program's folder and the list of programs need an administrator.
RequestExecutionLevel admin

!define PRODUCT "Enlazio"
!define PUBLISHER "Equipo de Enlazio"
!define UNINSTALLER "desinstalar-enlazio.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Enlazio"
!define SHORTCUT "$SMPROGRAMS\Enlazio.lnk"

Name "${PRODUCT}"
Caption "Instalación de ${PRODUCT} ${VERSION}"
UninstallCaption "Desinstalación de ${PRODUCT} ${VERSION}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The timetable program's usual folder; an earlier installation's folder wins.
InstallDir "C:\Aularis"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalación de ${PRODUCT}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Licencia MIT"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "${FILES_NSH}"

!define MUI_ICON "../../app/win32/icons/enlazio.ico"
!define MUI_UNICON "../../app/win32/icons/enlazio.ico"
!define MUI_ABORTWARNING

!define MUI_LICENSEPAGE_TEXT_TOP "Enlazio es software libre bajo la licencia MIT. Las licencias de lo que lleva dentro (libxml2, las bibliotecas de GCC y MinGW-w64) se instalan en la carpeta licencias."
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"

!define MUI_DIRECTORYPAGE_TEXT_TOP "Elija la carpeta del programa de horarios Aularis. Enlazio debe instalarse en ella: Aularis lee el archivo Aularis.ini, que Enlazio escribe junto a enlazio.exe.$\r$\n$\r$\nLos archivos de Aularis no se tocan, y la desinstalación quita solo los de Enlazio."
!define MUI_PAGE_HEADER_SUBTEXT "Enlazio se instala en la carpeta del programa de horarios."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Carpeta de Aularis"
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Spanish"

Function .onInit
  SetShellVarContext all
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP "Hace falta ser administrador para instalar ${PRODUCT}." /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
FunctionEnd

Section "Enlazio" SecMain
  SectionIn RO
  ; An earlier installation in this folder is uninstalled first, by its own uninstaller and its own
  ; list of files: a file that only the earlier version had does not outlive it. _?= runs the
  ; uninstaller where it is and waits for it (it cannot remove itself there; WriteUninstaller
  ; below puts the new one in its place).
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    DetailPrint "Quitando la versión anterior de $INSTDIR"
    ClearErrors
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      MessageBox MB_ICONSTOP "No se pudo quitar la versión anterior de ${PRODUCT} de $INSTDIR. Desinstálela desde la lista de programas y vuelva a intentarlo." /SD IDOK
      Abort "No se pudo quitar la versión anterior"
    ${EndIf}
  ${EndIf}
  !insertmacro INSTALL_FILES
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The shortcut starts the window in its own folder, where Aularis.ini is.
  SetOutPath "$INSTDIR"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\enlazio.exe" "" "$INSTDIR\enlazio.exe" 0 SW_SHOWNORMAL "" "Enlazio: datos del centro entre Delphos y Aularis"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\enlazio.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecMain} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext all
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP "Hace falta ser administrador para desinstalar ${PRODUCT}." /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The folder is the timetable program's: only what was installed goes, and the folder only if empty.
  !insertmacro REMOVE_FILES
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  ; A later installation into another folder owns the shortcut and the registration: leave them to it.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 == $INSTDIR
    Delete "${SHORTCUT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
