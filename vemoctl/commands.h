/*
 * One accessor per command; the ones shown keep their Command in a function-local static, so the
 * returned reference stays valid for the whole run.
 */
#pragma once

#include "cli.h"

// The tool's commands; each file adds its own.
const Command& IdentifyCommand();
const Command& GetCommand();
const Command& SetCommand();
const Command& ShowCommand();
const Command& StreamCommand();
const Command& WatchCommand();
const Command& ParamsCommand();
const Command& ReportCommand();
const Command& DiscoverCommand();
const Command& HexCommand();
const Command& FlashCommand();
const Command& HistoryCommand();
const Command& ServeCommand();
const Command& BackgroundCommand();
const Command& CalibrateCommand();
