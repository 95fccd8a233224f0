-- A hostile running stage script for a whole-game run: once a frame it asks for a pattern
-- search whose back reference would take seconds, and were that let through, it would loop
-- behind an xpcall handler, which Lua runs with its hooks off. The stage's script host stops it
-- in its first frame and says why; the battle and the attract loop go on.
local subject = string.rep("a", 14000)
while true do
    string.find(subject, "(.*)%1b")
    xpcall(function() while true do end end, function() while true do end end)
    coroutine.yield()
end
