// What a screen reader sees of a skinned window's virtual buttons: each
// visible button is an accessible push button (a check button where it
// checks) named by its tooltip, with its place, its state and a press action.
// Qt's accessibility asks the factory installed here for CBmpbtnContainer
// windows; their child widgets stay as Qt describes them. UI thread only.
#pragma once

// Installs the factory (once per process; later calls do nothing).
void InstallButtonAccessibility();
