-- The second bonus stage's running script: a stack of barrels in the ring, three on the ground,
-- two on them and one on top. An upper barrel wakes once the barrel under its left side is
-- broken (until then a hit on that barrel only rocks it for a moment: the child's pause), and
-- drops into the place below; a broken barrel vanishes. Every barrel is hit where a standing
-- fighter strikes, once it is on the ground. Every barrel broken ends the stage as a success; the stage's own
-- clock of 60 seconds from the round's start ends it as a failure (the round itself has no time
-- limit). A battle restarted in place (the next level) finds the stack whole again.
local kClockFrames = 60 * 60
-- Within a lone fighter's reach (it walks no further right than x 2.5).
local kStackX = 1.6
local kStep = 0.7
local kHeight = 0.9

-- name, x, row, bonus, cover
local kBarrels = {
    {"BARREL_00", kStackX - kStep, 0, 800},
    {"BARREL_01", kStackX, 0, 800},
    {"BARREL_02", kStackX + kStep, 0, 800},
    {"BARREL_10", kStackX - kStep / 2, 1, 1200, 1},
    {"BARREL_11", kStackX + kStep / 2, 1, 1200, 2},
    {"BARREL_20", kStackX, 2, 1600, 4},
}

local barrels = {}
for i, d in ipairs(kBarrels) do
    local o = Object.NewObject(d[1])
    Object.SetResource(o, "BARREL.emo", "BARREL.emm", 0)
    Object.Create(o)
    Object.SetGroup(o, "OBJECT")
    Object.SetPosition(o, d[2], d[3] * kHeight, 0)
    Object.SetCastShadow(o, 1)
    Object.SetReflect(o, 1)
    -- Its body: a barrel on the ground and what stands on it, up to a standing fighter's
    -- strikes.
    local c = Bonus.CreateObjectCollision(d[1])
    Bonus.SetCollisionCenter(c, d[2], 0.9, 0)
    Bonus.SetCollisionVertex(c, -0.32, 0.7, 0, 0.32, 0.7, 0, 0.32, -0.7, 0, -0.32, -0.7, 0)
    barrels[i] = {object = o, collision = c, data = d}
end
for _, b in ipairs(barrels) do
    if b.data[5] ~= nil then Bonus.SetChildCollision(barrels[b.data[5]].collision, b.collision) end
end

-- Every barrel whole, shown and scored, the upper ones asleep.
local function Reset()
    for _, b in ipairs(barrels) do
        local d = b.data
        Bonus.SetObjectCollisionParameter(b.collision, 70, 100, 200, 300, d[4])
        Bonus.SuspendCollision(b.collision, d[5] ~= nil)
        Object.SetInvisible(b.object, 0)
        Object.SetPosition(b.object, d[2], d[3] * kHeight, 0)
        b.shown = true
        b.woken = d[5] == nil
    end
end
Reset()

local lastFrame = -1
local ended = false
while true do
    local frame = Util.GetRoundFrame() or 0
    if frame < lastFrame then
        Reset()
        ended = false
    end
    lastFrame = frame
    if not ended then
        local standing = 0
        for _, b in ipairs(barrels) do
            if not b.woken and Bonus.IsDestroyed(barrels[b.data[5]].collision) then
                b.woken = true
                Bonus.SuspendCollision(b.collision, false)
                Object.SetPosition(b.object, b.data[2], (b.data[3] - 1) * kHeight, 0)
            end
            if Bonus.IsDestroyed(b.collision) then
                if b.shown then
                    b.shown = false
                    Object.SetInvisible(b.object, 1)
                end
            else
                standing = standing + 1
            end
        end
        if standing == 0 then
            ended = true
            Bonus.SendStageClearSignal(true)
        elseif frame >= kClockFrames then
            ended = true
            Bonus.SendStageClearSignal(false)
        end
    end
    coroutine.yield()
end
