-- The sample stage's running script, resumed once per battle frame: every 300 round frames the
-- fog turns to the other of two looks, and the first damage signal of a battle marks event 0;
-- each round opens with a burst of sparks under a sweeping spot light, and the crowd answers
-- fighters reaching its zones or its spectators.
local looks = {
    {20, 300, 0.7, 0.6, 0.5, 0.5, 0.6, 0.7},
    {12, 180, 0.55, 0.6, 0.75, 0.35, 0.4, 0.55},
}
local shown = 1
-- Touch zones in front of the two galleries: a fighter pushed or knocked into one makes the
-- crowd on that side cheer, gasp or boo.
local function Zone(x)
    local c = Coli.Create(nil, "STAGE")
    Coli.SetPosition(c, x, 1, 0)
    Coli.SetPoint(c, -0.4, 1, 0, 0.4, 1, 0, 0.4, -1, 0, -0.4, -1, 0)
    Coli.SetFlagBodyAll(c, 1)
    Coli.SetFlagAttack(c, 1)
    return c
end
local zones = {{Zone(-6.4), -13}, {Zone(6.4), 13}}
-- True when the body was hit; one its hit suspended is armed again on every 60th round frame.
local function Struck(c, frame)
    if Coli.IsHit(c) ~= 0 then return true end
    if Coli.GetSuspend(c) and frame ~= nil and frame % 60 == 0 then Coli.SetSuspend(c, 0) end
    return false
end
-- A body on every spectator, on its frame and moving with it: a fighter or an attack that
-- reaches one makes that spectator flinch.
local bodies = {}
for i = 0, 5 do
    for _, side in ipairs({"L", "R"}) do
        local o = Object.Search("ONLOOKER_" .. side .. i)
        if o ~= nil then
            local c = Coli.Create(o, "TRS")
            Coli.SetPoint(c, -0.3, 1.7, 0, 0.3, 1.7, 0, 0.3, 0, 0, -0.3, 0, 0)
            Coli.SetFlagBodyAll(c, 1)
            Coli.SetFlagAttack(c, 1)
            bodies[#bodies + 1] = {c, o}
        end
    end
end
-- The first spectator of each gallery: whenever its reaction changes, its side of the crowd
-- answers with a cue at its place.
local watchers = {}
for _, name in ipairs({"ONLOOKER_L0", "ONLOOKER_R0"}) do
    local o = Object.Search(name)
    if o ~= nil then
        watchers[#watchers + 1] = {o, Reaction.GetReaction(o), name == "ONLOOKER_L0" and -16 or 10}
    end
end
-- A warm spot light over the ring, lighting the stage's objects (and the first fighter) as it
-- sweeps the ring from end to end, over and over. The battle's lights drop every light a script
-- made when the battle starts and at each round's start, so it is made here, again whenever it
-- is gone, and lives through the round.
local function Spot()
    local spot = Light.Create("SPOT")
    Light.SetType(spot, 2)
    Light.SetBaseType(spot, "STAGE")
    Light.SetDiffuse(spot, 1.0, 0.9, 0.7, 1.0)
    Light.SetAttnParam(spot, "Linear", 6, 16)
    Light.SetSpotAngle(spot, 18, 32)
    Light.SetAttr(spot, 1, 0, 0, 0, 1, 0)
    -- Its place and its sweep come from its motion.
    Light.SetMotionFile(spot, "SPOT.ema")
    Light.SetLoop(spot, true)
end
local lastFrame = -1
local quietUntil = 0
local cheers = 0
while true do
    local frame = Util.GetRoundFrame()
    -- Every round opens with a burst of sparks over the ring, gone with the round.
    if frame ~= nil and frame < lastFrame or lastFrame < 0 then
        local burst = Effect.Create("BURST", "BURST.eme")
        Effect.SetTranslate(burst, 0, 3, 0)
        Effect.SetTmp(burst, true)
    end
    lastFrame = frame or 0
    if Light.Search("SPOT") == nil then Spot() end
    for _, z in ipairs(zones) do
        if Struck(z[1], frame) then Sound.Play(Coli.GetType(z[1]) % 3, z[2], 1, -11.5) end
    end
    for _, b in ipairs(bodies) do
        if Struck(b[1], frame) then Reaction.SetReaction(b[2], "DAMAGE") end
    end
    for _, w in ipairs(watchers) do
        local reaction = Reaction.GetReaction(w[1])
        if reaction ~= w[2] then
            w[2] = reaction
            Sound.Play(reaction % 3, w[3], 1, -11.5)
        end
    end
    -- A hit in the ring gets a crowd cue, at most one every 90 frames.
    if frame ~= nil and frame >= quietUntil and Util.SearchSignal("DAMAGE", 0) >= 0 then
        Sound.Play(cheers % 3, 0, 1, -11.5)
        cheers = cheers + 1
        quietUntil = frame + 90
    end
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
