<#
.SYNOPSIS
  Builds nimbo.exe for Windows and lays it out as a self-contained folder, optionally wrapped
  into an installer by Inno Setup.

.DESCRIPTION
  1. Configures and builds the nimbo target (Release, no tests or benchmarks).
  2. Copies nimbo.exe and the resource folder "Images" into the output folder; the program finds
     "Images" beside itself.
  3. Runs windeployqt for the Qt libraries and plugins (platform, styles, SVG image formats and
     icon engines, the compiler runtime).
  4. Copies every other DLL the program and its DLLs import (libmodbus, QtKeychain and what they
     need) from the dependency folders, following imports until none is missing.
  5. Checks the folder: the language table is there and no import is left unresolved.
  6. With -Installer, runs the Inno Setup compiler on packaging\windows\nimbo.iss.

  See packaging\windows\README.md for the toolchains this has been written for.

.EXAMPLE
  # MSYS2 UCRT64 shell started from PowerShell, or a Developer PowerShell for VS with vcpkg:
  powershell -ExecutionPolicy Bypass -File packaging\windows\deploy.ps1 `
      -QtDir C:\msys64\ucrt64 -DependencyDirs C:\msys64\ucrt64\bin -Installer
#>
[CmdletBinding()]
param(
    # Qt's prefix: the folder whose bin\ holds windeployqt.exe (and Qt's DLLs).
    [Parameter(Mandatory = $true)] [string] $QtDir,
    # Folders that hold the DLLs of libmodbus, QtKeychain and their own dependencies
    # (e.g. C:\msys64\ucrt64\bin, or vcpkg's installed\x64-windows\bin).
    [string[]] $DependencyDirs = @(),
    # Extra CMake prefixes to search for packages (e.g. vcpkg's installed\x64-windows).
    [string[]] $PrefixPath = @(),
    [string] $BuildDir = "build-windows",
    [string] $OutDir = "dist\nimbo",
    [string] $Generator = "Ninja",
    # Branded edition compiled in (0, 1 or 2).
    [ValidateSet("0", "1", "2")] [string] $Edition = "1",
    # Also build the installer with Inno Setup (ISCC.exe on PATH or -Iscc).
    [switch] $Installer,
    [string] $Iscc = "ISCC.exe"
)
$ErrorActionPreference = "Stop"
Set-StrictMode -Version Latest

$Root = (Resolve-Path (Join-Path $PSScriptRoot "..\..")).Path
Set-Location $Root

function Invoke-Checked([string] $Program, [string[]] $Arguments) {
    Write-Host "> $Program $($Arguments -join ' ')"
    & $Program @Arguments
    if ($LASTEXITCODE -ne 0) { throw "$Program failed with exit code $LASTEXITCODE" }
}

# The version is the CMake project version, the one the Debian package carries too.
$projectLine = Select-String -Path (Join-Path $Root "CMakeLists.txt") -Pattern 'project\(nimbo VERSION ([0-9.]+)'
if (-not $projectLine) { throw "No project version in CMakeLists.txt" }
$Version = $projectLine.Matches[0].Groups[1].Value
Write-Host "nimbo $Version, edition $Edition"

# --- 1. Build ----------------------------------------------------------------------------------
$prefixes = (@($QtDir) + $PrefixPath) -join ";"
Invoke-Checked "cmake" @("-S", $Root, "-B", $BuildDir, "-G", $Generator,
    "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_PREFIX_PATH=$prefixes", "-DNIMBO_EDITION=$Edition",
    "-DNIMBO_BUILD_TESTS=OFF", "-DNIMBO_BUILD_BENCH=OFF", "-DNIMBO_PCH=ON")
# Only the tool itself: the simulator and the command-line companion use POSIX interfaces.
Invoke-Checked "cmake" @("--build", $BuildDir, "--config", "Release", "--target", "nimbo", "nimbo_images")

# --- 2. Program and resource folder -------------------------------------------------------------
$exe = Get-ChildItem -Path $BuildDir -Recurse -Filter "nimbo.exe" | Select-Object -First 1
if (-not $exe) { throw "nimbo.exe was not built under $BuildDir" }
if (Test-Path $OutDir) { Remove-Item -Recurse -Force $OutDir }
New-Item -ItemType Directory -Force -Path $OutDir | Out-Null
$OutDir = (Resolve-Path $OutDir).Path
Copy-Item $exe.FullName $OutDir
Copy-Item -Recurse (Join-Path $Root "resources\Images") (Join-Path $OutDir "Images")

# --- 3. Qt ---------------------------------------------------------------------------------------
# Named windeployqt in Qt's own builds, windeployqt6 or windeployqt-qt6 in distributions' ones.
$windeployqt = @("bin\windeployqt.exe", "bin\windeployqt6.exe", "bin\windeployqt-qt6.exe",
                 "share\qt6\bin\windeployqt.exe") |
    ForEach-Object { Join-Path $QtDir $_ } | Where-Object { Test-Path $_ } | Select-Object -First 1
if (-not $windeployqt) { throw "No windeployqt under $QtDir" }
# Qt's DLLs must be found first on PATH, or windeployqt may pick up another Qt.
$env:PATH = (Join-Path $QtDir "bin") + ";" + (($DependencyDirs) -join ";") + ";" + $env:PATH
Invoke-Checked $windeployqt @("--release", "--no-translations", "--no-system-d3d-compiler",
    "--no-opengl-sw", "--compiler-runtime", (Join-Path $OutDir "nimbo.exe"))

# --- 4. libmodbus, QtKeychain and the rest of the imports ----------------------------------------
# Imported DLL names of a PE file, by dumpbin (Visual Studio) or objdump (MinGW).
$dumpbin = Get-Command "dumpbin.exe" -ErrorAction SilentlyContinue
$objdump = Get-Command "objdump.exe" -ErrorAction SilentlyContinue
if (-not $dumpbin -and -not $objdump) { throw "Neither dumpbin.exe nor objdump.exe is on PATH" }
function Get-Imports([string] $File) {
    if ($dumpbin) {
        foreach ($line in (& $dumpbin.Source /nologo /dependents $File)) {
            if ($line -match '^\s+(\S+\.dll)\s*$') { $Matches[1] }
        }
    } else {
        foreach ($line in (& $objdump.Source -p $File)) {
            if ($line -match 'DLL Name:\s*(\S+)') { $Matches[1] }
        }
    }
}
# Windows' own DLLs (and the API sets) come with the system.
$systemDir = [Environment]::GetFolderPath("System")
function Test-SystemDll([string] $Name) {
    return $Name -match '^(api-ms-win-|ext-ms-)' -or (Test-Path (Join-Path $systemDir $Name))
}

$missing = [System.Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
$seen = [System.Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
$queue = [System.Collections.Generic.Queue[string]]::new()
Get-ChildItem -Path $OutDir -Recurse -Include *.exe, *.dll | ForEach-Object { $queue.Enqueue($_.FullName) }
while ($queue.Count -gt 0) {
    $file = $queue.Dequeue()
    if (-not $seen.Add($file)) { continue }
    foreach ($name in (Get-Imports $file)) {
        if (Test-Path (Join-Path $OutDir $name)) { continue }
        if (Test-SystemDll $name) { continue }
        $source = $DependencyDirs | ForEach-Object { Join-Path $_ $name } | Where-Object { Test-Path $_ } |
            Select-Object -First 1
        if (-not $source) { [void]$missing.Add($name); continue }
        Write-Host "  + $name (from $(Split-Path $source))"
        Copy-Item $source $OutDir
        $queue.Enqueue((Join-Path $OutDir $name))
    }
}

# --- 5. Check ------------------------------------------------------------------------------------
if ($missing.Count -gt 0) {
    throw "Imported DLLs found neither in $OutDir, the system nor -DependencyDirs: $($missing -join ', ')"
}
foreach ($required in @("nimbo.exe", "Images\Languages.csv", "Images\AnalogMinMax.csv",
                        "platforms\qwindows.dll", "imageformats\qsvg.dll")) {
    if (-not (Test-Path (Join-Path $OutDir $required))) { throw "$required is missing from $OutDir" }
}
$modbus = Get-ChildItem $OutDir -Filter "*modbus*.dll"
$keychain = Get-ChildItem $OutDir -Filter "*keychain*.dll"
if (-not $modbus -or -not $keychain) { throw "The libmodbus or QtKeychain DLL is missing from $OutDir" }
Write-Host "Deployed to $OutDir"

# --- 6. Installer --------------------------------------------------------------------------------
if ($Installer) {
    $installerDir = Join-Path (Split-Path $OutDir) "installer"
    Invoke-Checked $Iscc @("/DAppVersion=$Version", "/DSourceDir=$OutDir", "/DOutputDir=$installerDir",
        (Join-Path $PSScriptRoot "nimbo.iss"))
    Write-Host "Installer: $installerDir\nimbo-$Version-setup.exe"
}
