-- The sample stage's parameter set-up: a plain daylight flat stage at the world's origin.
Setup.SetBaseMatrix(0, 0, 0, 0, 0, 0)
Setup.SetHemiUpper(0, 0.85, 0.85, 0.9)
Setup.SetHemiMiddle(0, 0.5, 0.5, 0.5)
Setup.SetHemiLower(0, 0.25, 0.22, 0.2)
Setup.SetHemiUpper(1, 0.8, 0.8, 0.85, 1.0)
Setup.SetHemiMiddle(1, 0.45, 0.45, 0.45, 1.0)
Setup.SetHemiLower(1, 0.2, 0.18, 0.16, 1.0)
-- Shadow maps: the stage's (slot 0) seen from a high light, the fighters' (slot 1) closer.
Setup.SetSmLSPSM(0, 0, 10, 30, -10, 0, 0, 0, 45, 1, 80, 0.5, 1)
Setup.SetSmBlur(0, 1.0, 1.0)
Setup.SetSmLSPSM(1, 1, 4, 12, -4, 0, 1, 0, 30, 1, 30, 0.5, 1)
Setup.SetSmBlur(1, 0.5, 0.5)
Setup.SetLightRim(0.5, 0.5, 0.5, 1.0, 0.0, 1.0)
Setup.SetFog(true, 20, 300, 0.7, 0.6, 0.5, 0.5, 0.6, 0.7)
Setup.SetAmbOcl(0.2, 0.2, 0.2)
Setup.SetFadeMultColor(0.3, 0.3, 0.3)
-- A low sun far beyond the fighters, in the battle camera's view, with two flare elements: the
-- glow (picture 0 of "LENSFLARE.emb") and the ring (picture 1).
Setup.SetLensFlare(true, 2, 0, 30, 200,
                   false, 0, 1.0, 0.5, 0.6,
                   false, 1, 0.5, 1.5, 0.3)
-- Two areas, left and right of the centre line, for the stage's sounds and effects.
Setup.AddSeparator(1, -100, 0)
Setup.AddSeparator(2, 0, 100)
-- A raised ledge and a turn-free strip far beyond the fighters' walls, so the fight itself is
-- on flat ground.
Setup.SetFloorHeight(0.5, 40, 50)
Setup.SetTurnEnableArea(60, 70)
