-- A hostile stage set-up script: it never ends by itself, catches the error that tries to end
-- it, and loops in the error handler too, which Lua runs with its hooks off. The stage build
-- must still stop it, fail the battle's load and let the game end.
while true do
    pcall(function() while true do end end)
    xpcall(function() while true do end end, function() while true do end end)
end
