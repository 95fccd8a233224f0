-- The first bonus stage's running script: a car parked in the ring, to be broken part by part.
-- Its front, middle and rear blocks score by the class of the breaking hit; the cabin over the
-- middle wakes only once the block under it is broken, and each wheel once the block above it
-- is (until then a hit on the cover only shakes it loose for a moment: the child's pause). A
-- broken part vanishes. Every part broken ends the stage as a success; the stage's own clock of
-- 60 seconds from the round's start ends it as a failure (the round itself has no time limit).
-- A battle restarted in place (the next level) finds the car whole again.
local kClockFrames = 60 * 60
-- The car stands within the fighter's reach: a lone fighter walks no further right than the
-- ring's half (x 2.5), so the rear block is reached from inside it.
local kCarX = 1.6

-- name, prop, x, half width, bottom, top, life, light, medium and heavy score, bonus, cover.
-- The bodies reach higher than the panels are drawn (up to a standing fighter's strikes);
-- a wheel's body is its arch, hit once the block over it is gone.
local kParts = {
    {"CAR_FRONT", "CAR_BODY", kCarX - 1.0, 0.5, 0.2, 1.6, 120, 100, 200, 300, 1000},
    {"CAR_MIDDLE", "CAR_BODY", kCarX, 0.5, 0.2, 1.6, 120, 100, 200, 300, 1000},
    {"CAR_REAR", "CAR_BODY", kCarX + 1.0, 0.5, 0.2, 1.6, 120, 100, 200, 300, 1000},
    {"CAR_CABIN", "CAR_CABIN", kCarX, 0.9, 0.9, 1.9, 80, 150, 300, 450, 2000, 2},
    {"CAR_WHEEL_F", "CAR_WHEEL", kCarX - 1.0, 0.32, 0.0, 1.4, 60, 100, 150, 200, 500, 1},
    {"CAR_WHEEL_R", "CAR_WHEEL", kCarX + 1.0, 0.32, 0.0, 1.4, 60, 100, 150, 200, 500, 3},
}

local parts = {}
for i, d in ipairs(kParts) do
    local o = Object.NewObject(d[1])
    Object.SetResource(o, d[2] .. ".emo", d[2] .. ".emm", 0)
    Object.Create(o)
    Object.SetGroup(o, "OBJECT")
    Object.SetPosition(o, d[3], 0, 0)
    Object.SetCastShadow(o, 1)
    Object.SetReflect(o, 1)
    -- A scored body on the fighters' plane, around the prop.
    local c = Bonus.CreateObjectCollision(d[1])
    local h = (d[6] - d[5]) / 2
    Bonus.SetCollisionCenter(c, d[3], d[5] + h, 0)
    Bonus.SetCollisionVertex(c, -d[4], h, 0, d[4], h, 0, d[4], -h, 0, -d[4], -h, 0)
    parts[i] = {object = o, collision = c, data = d}
end
for _, p in ipairs(parts) do
    if p.data[12] ~= nil then Bonus.SetChildCollision(parts[p.data[12]].collision, p.collision) end
end

-- Every part whole, shown and scored, the covered ones asleep.
local function Reset()
    for _, p in ipairs(parts) do
        local d = p.data
        Bonus.SetObjectCollisionParameter(p.collision, d[7], d[8], d[9], d[10], d[11])
        Bonus.SuspendCollision(p.collision, d[12] ~= nil)
        Object.SetInvisible(p.object, 0)
        p.shown = true
        p.woken = d[12] == nil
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
        for _, p in ipairs(parts) do
            if not p.woken and Bonus.IsDestroyed(parts[p.data[12]].collision) then
                p.woken = true
                Bonus.SuspendCollision(p.collision, false)
            end
            if Bonus.IsDestroyed(p.collision) then
                if p.shown then
                    p.shown = false
                    Object.SetInvisible(p.object, 1)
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
