-- Broken on purpose: the harness must show Lua's message with this file's line.
registerTest('never', 'check(true)')
this line is not lua
