-- The sample stage's object set-up: the flat stage has no props.
Setup.SetHemiDir()
