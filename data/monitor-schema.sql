-- Monitor.mdb: the instrument catalogue.
-- Rows carry no declared keys: InstrumentKey links an instrument's rows and the
-- program keeps it unique. Readers rely on rowid (insertion) order, so no index
-- is declared that could change the order a plain scan returns rows in.
-- Name compares without letter case, as the instrument selection expects.

CREATE TABLE "Instruments" (
    "InstrumentKey" INTEGER,
    "Instrument ID" TEXT,
    "Name" TEXT COLLATE NOCASE,
    "Manufacturer" TEXT,
    "NoOfChannel" INTEGER,
    "UsedChannel" INTEGER,
    "Interval" INTEGER
);

CREATE TABLE "Configration" (
    "InstrumentKey" INTEGER,
    "Channel" INTEGER,
    "Data Name" TEXT,
    "Unit" TEXT,
    "YMax" REAL,
    "YMin" REAL,
    "AllowedMax" REAL,
    "AllowedMin" REAL,
    "Description" TEXT
);

CREATE TABLE "Port" (
    "InstrumentKey" INTEGER,
    "SerialPort" TEXT,
    "BaudRate" TEXT,
    "DataBit" TEXT,
    "Parity" TEXT,
    "DataSeperator" INTEGER,
    "StopBit" TEXT
);

CREATE TABLE "DataItemList" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Data Name" TEXT,
    "Unit Category" TEXT,
    "Description" TEXT
);
