-- The sample stage's parameter set-up: a plain daylight flat stage.
Setup.SetHemiUpper(0, 0.85, 0.85, 0.9)
Setup.SetHemiMiddle(0, 0.5, 0.5, 0.5)
Setup.SetHemiLower(0, 0.25, 0.22, 0.2)
Setup.SetLightRim(0.5, 0.5, 0.5, 1.0, 0.0, 1.0)
Setup.SetFog(true, 20, 300, 0.7, 0.6, 0.5, 0.5, 0.6, 0.7)
Setup.SetAmbOcl(0.2, 0.2, 0.2)
-- A sun high behind the camera, two flare rings.
Setup.SetLensFlare(true, 2, 0, 400, -800,
                   false, 0, 1.0, 0.5, 0.6,
                   false, 0, 0.5, 1.5, 0.3)
