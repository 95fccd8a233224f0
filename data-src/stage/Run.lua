-- The sample stage's running script, resumed once per battle frame: every 300 round frames the
-- fog turns to the other of two looks, and the first damage signal of a battle marks event 0.
local looks = {
    {20, 300, 0.7, 0.6, 0.5, 0.5, 0.6, 0.7},
    {12, 180, 0.55, 0.6, 0.75, 0.35, 0.4, 0.55},
}
local shown = 1
while true do
    local frame = Util.GetRoundFrame()
    if frame ~= nil then
        local look = math.floor(frame / 300) % 2 + 1
        if look ~= shown then
            shown = look
            local l = looks[look]
            Setup.SetFog(true, l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8])
        end
    end
    if not Util.CheckUserEvent(0) and Util.SearchSignal("DAMAGE", 0) >= 0 then
        Util.SetUserEvent(0, true)
    end
    coroutine.yield()
end
