; The Windows installer of Vemo Control, made by makensis from the build
; folder (target "installer"): VemoControl-<version>-setup.exe.
;   makensis -DVERSION=1.2.0 -DBINDIR=<build>/bin -DOUTFILE=<file> VemoControl.nsi
; 64-bit only: the programs are 64-bit, and a 32-bit installer stub would
; not start on a 64-bit-only system.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!define APPNAME "Vemo Control"
!define VENDORKEY "Software\vestrak\${APPNAME}"
!define USERKEY "Software\Brelta-vestrak\${APPNAME}"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VemoControl"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\vestrak\${APPNAME}"
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"
ShowInstDetails show

; The root folder for settings, logs and parameter files: shared by every
; user of the machine, so below ProgramData, and writable for all of them.
Var RootDir

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  ; $APPDATA of all users: C:\ProgramData
  SetShellVarContext all
  StrCpy $RootDir "$APPDATA\vestrak\${APPNAME}"
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Program"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BINDIR}/VemoControl.exe"
  File "${BINDIR}/vemoctl.exe"
  File "${BINDIR}/VemoControlHelp.chm"
  File "${BINDIR}/VemoControlHelp_de.chm"
  File "${BINDIR}/languages.xml"
  File "${BINDIR}/app_icon.png"
  File "${BINDIR}/company_logo.png"
  File /r "${BINDIR}/locale"

  CreateDirectory "$RootDir"
  ; Users (S-1-5-32-545) may create and change files in the root folder.
  nsExec::Exec 'icacls "$RootDir" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  WriteRegStr HKLM "${VENDORKEY}" "RootDir" "$RootDir"

  CreateDirectory "$SMPROGRAMS\${APPNAME}"
  CreateShortcut "$SMPROGRAMS\${APPNAME}\${APPNAME}.lnk" "$INSTDIR\VemoControl.exe"
  CreateShortcut "$SMPROGRAMS\${APPNAME}\Uninstall ${APPNAME}.lnk" "$INSTDIR\Uninstall.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Brelta-vestrak"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\VemoControl.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Removes the program, its menu entries and registry keys, and what the
; program itself made in the root folder (settings file, logs). Parameter
; files and the QC history are the user's work and stay; the root folder
; goes only when nothing of the user's is left in it.
Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $RootDir HKLM "${VENDORKEY}" "RootDir"
  Delete "$INSTDIR\VemoControl.exe"
  Delete "$INSTDIR\vemoctl.exe"
  Delete "$INSTDIR\VemoControlHelp.chm"
  Delete "$INSTDIR\VemoControlHelp_de.chm"
  Delete "$INSTDIR\languages.xml"
  Delete "$INSTDIR\app_icon.png"
  Delete "$INSTDIR\company_logo.png"
  RMDir /r "$INSTDIR\locale"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."

  Delete "$SMPROGRAMS\${APPNAME}\${APPNAME}.lnk"
  Delete "$SMPROGRAMS\${APPNAME}\Uninstall ${APPNAME}.lnk"
  RMDir "$SMPROGRAMS\${APPNAME}"

  StrCmp $RootDir "" rootdone
    Delete "$RootDir\Config\VemoControl.ini"
    RMDir "$RootDir\Config"
    RMDir /r "$RootDir\Logs"
    RMDir "$RootDir"
    RMDir "$RootDir\.."
  rootdone:
  DeleteRegKey HKLM "${VENDORKEY}"
  DeleteRegKey /ifempty HKLM "Software\vestrak"
  DeleteRegKey HKLM "${UNINSTKEY}"
  DeleteRegKey HKCU "${USERKEY}"
  DeleteRegKey /ifempty HKCU "Software\Brelta-vestrak"
SectionEnd
