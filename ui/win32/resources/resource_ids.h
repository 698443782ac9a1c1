#pragma once

// Shared by the resource script and the code that loads the resources.
#define STOWFOLD_ICON_PROGRAM 1
#define STOWFOLD_ICON_RUN 2
#define STOWFOLD_ICON_RUN_DISABLED 3
