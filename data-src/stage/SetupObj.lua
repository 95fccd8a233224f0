-- The sample stage's object set-up: a base building, a row of spectators who look at the
-- fighters and react to the fight, a flag held on a pole and a placard turning to the camera;
-- then the running script (the third file of the stage archive) that watches the fight.
local base = Object.GetStageBase()
Object.SetResource(base, "BUILDING.emo", "BUILDING.emm", 0)
Object.Create(base)
Object.SetGroup(base, "BASE")
Object.SetCastShadow(base, 1)
Object.SetReflect(base, 1)

local function Onlooker(name, x, z, turn)
    local o = Object.NewObject(name)
    Object.SetResource(o, "ONLOOKER.emo", "ONLOOKER.emm", 0, "ONLOOKER.ema")
    Object.Create(o)
    Object.SetGroup(o, "GALLERY")
    Object.SetPosition(o, x, 0.5, z)
    Object.SetRotate(o, 0, turn, 0)
    Object.SetMerge(o, 1)
    Object.SetLookAtEnable(o, 1)
    Object.SetCastShadow(o, 1)
    Object.SetReflect(o, 1)
    Object.SetRenderVel(o, 1)
    Object.SetMotion(o, "IDLE")
    Reaction.Create(o, 2, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1)
    Reaction.SetBase(o, "TRS")
    Reaction.SetParam(o, "IDLE", 0, 1.0, "IDLE")
    Reaction.SetParam(o, "IDLE", 1, 0.5, "IDLE")
    Reaction.SetParam(o, "KO", 0, 1.0, "KO")
    Reaction.SetLoopFrames(o, "KO", 0, 40, 60)
    Reaction.SetParam(o, "BLOW", 0, 1.0, "BLOW")
    Reaction.SetParam(o, "COMBO", 0, 1.0, "COMBO")
    Reaction.SetParam(o, "BOOING", 0, 1.0, "DAMAGE")
    Reaction.SetParam(o, "DAMAGE", 0, 1.0, "DAMAGE")
    Reaction.SetNeckControl(o, "DAMAGE", 0, 0)
    return o
end

-- The galleries stand beyond the ring, facing the battle camera, so that they are seen (and
-- mirrored and blurred) behind the fight.
for i = 0, 5 do
    Onlooker("ONLOOKER_L" .. i, -16 + i * 1.2, 11.5, 180)
    Onlooker("ONLOOKER_R" .. i, 10 + i * 1.2, 11.5, 180)
end

-- The flag's pole stands far beyond the ring, between the galleries: seen from the battle
-- camera its foot mirrors in the floor inside the picture (the galleries' mirror images fall
-- just below it), so the stage shows in the reflection.
local pole = Object.NewObject("POLE")
Object.SetResource(pole, "FLAG.emo", "FLAG.emm", 0)
Object.Create(pole)
Object.SetPosition(pole, -3, 0, 18)
Object.SetCastShadow(pole, 1)
Object.SetReflect(pole, 1)
local flag = Object.NewObject("FLAG")
Object.SetResource(flag, "FLAG.emo", "FLAG.emm", 0)
Object.Create(flag)
Object.Hold(flag, pole, "TOP")
Object.SetScale(flag, 1.5)
Object.SetReflect(flag, 1)

local sign = Object.NewObject("SIGN")
Object.SetResource(sign, "ONLOOKER.emo", "ONLOOKER.emm", 0)
Object.Create(sign)
Object.SetPosition(sign, 6, 0, -13)
Object.SetRotateTrace(sign, 1)

-- Chimney smoke from a stack on the hall's roof, held by the building's hall and looping for
-- the whole battle.
local smoke = Effect.Create("CHIMNEY", "CHIMNEY.eme")
Effect.Hold(smoke, base, "HALL")
Effect.SetTranslate(smoke, -8, 4, 0)
Effect.Loop(smoke, true)

-- Barriers at both ends of the ring: grounded fighters are pushed back out of them.
local function Barrier(name, x)
    local b = Bonus.CreateBarrierCollision(name)
    Bonus.SetCollisionCenter(b, x, 2, 0)
    Bonus.SetCollisionVertex(b, -0.4, 2, 0, 0.4, 2, 0, 0.4, -2, 0, -0.4, -2, 0)
end
Barrier("WALL_L", -7.4)
Barrier("WALL_R", 7.4)

-- The stage's sounds: the river loops on the last voice from every battle start, fading with
-- the camera's distance; three crowd cues pan with the camera.
Sound.Init(13)
Sound.SetCueInfo(12, 6, 1, 1)
Sound.SetParamInfo(12, 0, "DISTANCE", "DISTANCE", nil, 0, 40)
for cue = 0, 2 do
    Sound.SetCueInfo(cue, -1, 0, 1)
    Sound.SetParamInfo(cue, 0, "PAN", "2D PAN", nil, 0, 0)
end

Setup.CreateScript(2, "STAGE RUN")
