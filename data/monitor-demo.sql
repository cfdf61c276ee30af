-- One demonstration instrument: channels in the order the simulator sends
-- them, comma separated, on Com1 at 9600,N,8,1.
INSERT INTO "Instruments" ("InstrumentKey", "Instrument ID", "Name", "Manufacturer",
                           "NoOfChannel", "UsedChannel", "Interval")
VALUES (1, 'DEMO-01', 'Demo Rig', 'Ovix Demo', 9, 9, 1);

INSERT INTO "Configration" ("InstrumentKey", "Channel", "Data Name", "Unit", "YMax", "YMin",
                            "AllowedMax", "AllowedMin", "Description") VALUES
    (1, 1, 'DATE', NULL, 0, 0, 0, 0, 'Date of the record'),
    (1, 2, 'TIME', NULL, 0, 0, 0, 0, 'Time of the record'),
    (1, 3, 'MD', 'm', 5000, 0, 4500, 0, 'Measured depth'),
    (1, 4, 'Hookload', 'klb', 500, 0, 450, 50, 'Hook load'),
    (1, 5, 'WOB', 'klb', 60, 0, 50, 0, 'Weight on bit'),
    (1, 6, 'RPM', 'rpm', 200, 0, 180, 0, 'Rotary speed'),
    (1, 7, 'Torque', 'ft-lb', 30000, 0, 25000, 0, 'Rotary torque'),
    (1, 8, 'SPP', 'psi', 5000, 0, 4500, 500, 'Standpipe pressure'),
    (1, 9, 'Flow In', 'gpm', 1200, 0, 1000, 100, 'Mud flow in');

INSERT INTO "Port" ("InstrumentKey", "SerialPort", "BaudRate", "DataBit", "Parity",
                    "DataSeperator", "StopBit")
VALUES (1, '1', '9600', '8', 'N', 44, '1');
