; The Windows installer of Vemo Control, made by makensis from the build
; folder (target "installer"): VemoControl-<version>-setup.exe.
;   makensis -DVERSION=1.2.0 -DBINDIR=<build>/bin -DOUTFILE=<file> VemoControl.nsi
; 64-bit only: the programs are 64-bit, and a 32-bit installer stub would
; not start on a 64-bit-only system.
;
; Its command line (NSIS's own options; /D= must come last and takes the
; folder without quotes, even with blanks in it):
;   /S          silent: no pages, no questions (a running copy fails it)
;   /PATH       put vemoctl on the PATH of all users (the components page
;               offers it too)
;   /D=C:\Folder\Of\Programs
;               the program folder instead of C:\Program Files\vestrak\Vemo Control
; Uninstall.exe takes /S as well.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include FileFunc.nsh
!include LogicLib.nsh
!include WinMessages.nsh
!include WordFunc.nsh

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!define APPNAME "Vemo Control"
!define VENDORKEY "Software\vestrak\${APPNAME}"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VemoControl"
!define ENVKEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; Held by every running VemoControl.exe and vemoctl.exe of any user.
!define RUNNINGMUTEX "Global\BreltaVestrakVemoControlRunning"
!define DISCOVERYPORT 30303
!define RULE_PROGRAM "Vemo Control device discovery (VemoControl.exe)"
!define RULE_TOOL "Vemo Control device discovery (vemoctl.exe)"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\vestrak\${APPNAME}"
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "Brelta-vestrak"
VIAddVersionKey /LANG=1033 "FileDescription" "${APPNAME} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Brelta-vestrak"

; The root folder for settings, logs and parameter files: shared by every
; user of the machine, so below ProgramData, and writable for all of them.
; A lab may have moved it (the registry value RootDir): an upgrade keeps it.
Var RootDir

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Every file any version put into the program folder, so that an upgrade
; leaves none of an older version behind and the uninstaller takes all.
!macro RemoveProgramFiles
  Delete "$INSTDIR\VemoControl.exe"
  Delete "$INSTDIR\vemoctl.exe"
  Delete "$INSTDIR\VemoControlHelp.chm"
  Delete "$INSTDIR\VemoControlHelp_de.chm"
  Delete "$INSTDIR\languages.xml"
  Delete "$INSTDIR\app_icon.png"
  Delete "$INSTDIR\company_logo.png"
  Delete "$INSTDIR\vemo-winusb.inf"
  RMDir /r "$INSTDIR\locale"
!macroend

; Files cannot be replaced while a program runs from them, and a program
; that is told nothing would lose its device connection: the user closes
; them first. Silent runs fail instead of waiting for an answer.
!macro RefuseWhileRunning UN
  Function ${UN}RefuseWhileRunning
    check:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNINGMUTEX}") p .r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      IfSilent 0 ask
        SetErrorLevel 3
        Quit
      ask:
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${APPNAME} or vemoctl is running. Close every copy (also those of other users) and choose Retry." IDRETRY check
      Quit
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro RefuseWhileRunning ""
!insertmacro RefuseWhileRunning "un."


Function un.onInit
  SetRegView 64
  Call un.RefuseWhileRunning
FunctionEnd

; Discovery answers arrive as datagrams the program did not ask a host for
; (broadcasts), which the firewall drops unless a rule lets them in.
!macro FirewallRule NAME PROGRAM
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${NAME}"'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${NAME}" dir=in action=allow program="${PROGRAM}" protocol=UDP localport=${DISCOVERYPORT} enable=yes'
  Pop $0
!macroend

Section "Vemo Control and vemoctl (required)" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; An earlier version's files go first.
  !insertmacro RemoveProgramFiles
  File "${BINDIR}/VemoControl.exe"
  File "${BINDIR}/vemoctl.exe"
  File "${BINDIR}/VemoControlHelp.chm"
  File "${BINDIR}/VemoControlHelp_de.chm"
  File "${BINDIR}/languages.xml"
  File "${BINDIR}/app_icon.png"
  File "${BINDIR}/company_logo.png"
  File /r "${BINDIR}/locale"
  ; For the lab to sign and install where the firmware does not announce
  ; WinUSB itself (makensis reads it beside this script).
  File "vemo-winusb.inf"

  ; A folder the lab chose keeps the permissions it has; a new one is
  ; opened to all users (S-1-5-32-545), who may create and change files.
  ${IfNot} ${FileExists} "$RootDir\*.*"
    CreateDirectory "$RootDir"
    nsExec::Exec 'icacls "$RootDir" /grant *S-1-5-32-545:(OI)(CI)M'
    Pop $0
  ${EndIf}
  WriteRegStr HKLM "${VENDORKEY}" "RootDir" "$RootDir"

  !insertmacro FirewallRule "${RULE_PROGRAM}" "$INSTDIR\VemoControl.exe"
  !insertmacro FirewallRule "${RULE_TOOL}" "$INSTDIR\vemoctl.exe"

  CreateDirectory "$SMPROGRAMS\${APPNAME}"
  CreateShortcut "$SMPROGRAMS\${APPNAME}\${APPNAME}.lnk" "$INSTDIR\VemoControl.exe"
  CreateShortcut "$SMPROGRAMS\${APPNAME}\Uninstall ${APPNAME}.lnk" "$INSTDIR\Uninstall.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Brelta-vestrak"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\VemoControl.exe,0"
  WriteRegStr HKLM "${UNINSTKEY}" "HelpLink" "$INSTDIR\VemoControlHelp.chm"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" "$0"
SectionEnd

; The machine's PATH is read and written whole; NSIS strings end at 1024
; characters, so a longer PATH is left as it is rather than cut short.
Section /o "vemoctl on the PATH (command prompt)" SecPath
  ReadRegStr $0 HKLM "${ENVKEY}" "Path"
  StrLen $1 $0
  ${If} $1 >= 1000
    DetailPrint "The PATH is too long to be changed here; vemoctl is not added to it."
    Return
  ${EndIf}
  ${WordFind} "$0" "$INSTDIR" "E+1{" $2
  ${If} ${Errors}
    ${If} $0 == ""
      StrCpy $0 "$INSTDIR"
    ${Else}
      StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
    WriteRegExpandStr HKLM "${ENVKEY}" "Path" "$0"
    WriteRegDWORD HKLM "${UNINSTKEY}" "AddedToPath" 1
    SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
SectionEnd

Function .onInit
  SetRegView 64
  Call RefuseWhileRunning
  ; $APPDATA of all users: C:\ProgramData
  SetShellVarContext all
  ReadRegStr $RootDir HKLM "${VENDORKEY}" "RootDir"
  ${If} $RootDir == ""
    StrCpy $RootDir "$APPDATA\vestrak\${APPNAME}"
  ${EndIf}
  ${GetOptions} $CMDLINE "/PATH" $0
  ${IfNot} ${Errors}
    SectionGetFlags ${SecPath} $0
    IntOp $0 $0 | ${SF_SELECTED}
    SectionSetFlags ${SecPath} $0
  ${EndIf}
FunctionEnd

; Removes the program, its menu entries, firewall rules and registry keys,
; and what the program itself made in the root folder (settings file,
; logs). Parameter files and the QC history are the lab's work and stay;
; the root folder goes only when nothing of the lab's is left in it. The
; user settings below HKEY_CURRENT_USER stay: the uninstaller runs as the
; administrator who elevated it, whose settings are not the user's.
Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $RootDir HKLM "${VENDORKEY}" "RootDir"
  !insertmacro RemoveProgramFiles
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."

  Delete "$SMPROGRAMS\${APPNAME}\${APPNAME}.lnk"
  Delete "$SMPROGRAMS\${APPNAME}\Uninstall ${APPNAME}.lnk"
  RMDir "$SMPROGRAMS\${APPNAME}"

  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${RULE_PROGRAM}"'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${RULE_TOOL}"'
  Pop $0

  ReadRegDWORD $0 HKLM "${UNINSTKEY}" "AddedToPath"
  ${If} $0 == 1
    ReadRegStr $1 HKLM "${ENVKEY}" "Path"
    StrLen $2 $1
    ${If} $2 < 1000
      ${WordReplace} "$1" ";$INSTDIR" "" "+" $1
      ${WordReplace} "$1" "$INSTDIR" "" "+" $1
      WriteRegExpandStr HKLM "${ENVKEY}" "Path" "$1"
      SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
  ${EndIf}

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
SectionEnd
