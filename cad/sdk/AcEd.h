// The editor: command stack, acedCommand.
#pragma once
