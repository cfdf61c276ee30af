-- The parameters a drilling rig usually reports, with their unit categories
-- (category names as the units catalogue lists them in English). Measured depth
-- is "MD": the display windows' depth read-outs look for that name.
INSERT INTO "DataItemList" ("Data Name", "Unit Category", "Description") VALUES
    ('DATE', NULL, 'Date of the record'),
    ('TIME', NULL, 'Time of the record'),
    ('MD', 'Length/Diameter', 'Measured depth of the hole'),
    ('Bit Depth', 'Length/Diameter', 'Measured depth of the bit'),
    ('Hookload', 'Load', 'Hook load'),
    ('WOB', 'Load', 'Weight on bit'),
    ('RPM', 'RPM', 'Rotary speed'),
    ('Torque', 'Torque', 'Rotary torque'),
    ('SPP', 'Pressure', 'Standpipe pressure'),
    ('Casing Pressure', 'Pressure', 'Casing pressure'),
    ('Flow In', 'Flow Rate', 'Mud flow into the well'),
    ('Flow Out', 'Flow Rate', 'Mud flow out of the well'),
    ('SPM 1', 'Pump Stroke', 'Pump 1 strokes per minute'),
    ('SPM 2', 'Pump Stroke', 'Pump 2 strokes per minute'),
    ('Total Strokes', 'Pump Stroke', 'Pump strokes counted'),
    ('MW In', 'Mud Weight', 'Mud weight in'),
    ('MW Out', 'Mud Weight', 'Mud weight out'),
    ('Mud Temp In', 'Temperature', 'Mud temperature in'),
    ('Mud Temp Out', 'Temperature', 'Mud temperature out'),
    ('Pit Volume', 'Volume', 'Active pit volume'),
    ('ROP', 'Rop', 'Rate of penetration'),
    ('Total Gas', NULL, 'Total gas in mud, percent');
