; Inno Setup 6 script for the nimbo installer. deploy.ps1 -Installer runs it as
;   ISCC.exe /DAppVersion=x.y.z /DSourceDir=<deployed folder> /DOutputDir=<folder> nimbo.iss
; The deployed folder holds nimbo.exe, its DLLs and plugins and the resource folder "Images",
; which the program finds beside itself; the installer copies it unchanged.

#ifndef AppVersion
  #error Pass the version: /DAppVersion=x.y.z
#endif
#ifndef SourceDir
  #error Pass the deployed folder: /DSourceDir=...
#endif
#ifndef OutputDir
  #define OutputDir "."
#endif

[Setup]
; The id ties upgrades and the uninstaller to one product: never change it.
AppId={{6E0B7C52-3F1A-4D8E-9B27-5A4C1D9E8F30}
AppName=Nimbo
AppVersion={#AppVersion}
AppVerName=Nimbo {#AppVersion}
AppPublisher=nimbo developers
DefaultDirName={autopf}\Nimbo
DefaultGroupName=Nimbo
DisableProgramGroupPage=yes
; Per-machine by default; users without administrator rights may install for themselves.
PrivilegesRequired=admin
PrivilegesRequiredOverridesAllowed=dialog
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
OutputDir={#OutputDir}
OutputBaseFilename=nimbo-{#AppVersion}-setup
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
UninstallDisplayIcon={app}\nimbo.exe
; A running nimbo holds its DLLs: ask to close it before files are replaced.
CloseApplications=yes

[Languages]
Name: "english"; MessagesFile: "compiler:Default.isl"
Name: "german"; MessagesFile: "compiler:Languages\German.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked

[Files]
Source: "{#SourceDir}\*"; DestDir: "{app}"; Excludes: "vc_redist.*.exe"; Flags: ignoreversion recursesubdirs createallsubdirs
#if FileExists(SourceDir + "\vc_redist.x64.exe")
; Builds made with Visual Studio: windeployqt --compiler-runtime put its runtime installer here.
Source: "{#SourceDir}\vc_redist.x64.exe"; DestDir: "{tmp}"; Flags: deleteafterinstall
#endif

[Icons]
Name: "{autoprograms}\Nimbo"; Filename: "{app}\nimbo.exe"
Name: "{autodesktop}\Nimbo"; Filename: "{app}\nimbo.exe"; Tasks: desktopicon

[Run]
#if FileExists(SourceDir + "\vc_redist.x64.exe")
Filename: "{tmp}\vc_redist.x64.exe"; Parameters: "/install /quiet /norestart"; StatusMsg: "Installing the Visual C++ runtime..."; Flags: waituntilterminated
#endif
Filename: "{app}\nimbo.exe"; Description: "{cm:LaunchProgram,Nimbo}"; Flags: nowait postinstall skipifsilent
