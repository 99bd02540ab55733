#pragma once

// Marks the process as a running copy of the program or of vemoctl for as
// long as it lives, so that the Windows installer can refuse to replace
// files that are in use: a named mutex in the global namespace, which the
// installer looks for (packaging/windows/VemoControl.nsi). Nothing on Linux,
// where the package manager replaces files under running programs.
void MarkRunningCopy();
