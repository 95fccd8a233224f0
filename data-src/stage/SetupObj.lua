-- The sample stage's object set-up: the flat stage has no props; its running script (the third
-- file of the stage archive) watches the fight.
Setup.CreateScript(2, "STAGE RUN")
