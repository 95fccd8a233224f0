-- A hostile stage set-up script: it never ends by itself and catches the error that tries to
-- end it. The stage build must still stop it, fail the battle's load and let the game end.
while true do
    pcall(function() while true do end end)
end
