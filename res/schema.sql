-- Tables of a Kestrova database file. Every new database is a copy of the template
-- built from this text, so the columns and defaults here are the ones the program relies on:
-- every count and flag column starts at -1 ("not measured yet"), Monitoring at 0.
-- URL and Name compare and sort without regard to case.

CREATE TABLE Temp (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    URL           TEXT COLLATE NOCASE,
    MSN           INTEGER DEFAULT -1,
    Google        INTEGER DEFAULT -1,
    AOL           INTEGER DEFAULT -1,
    Altavista     INTEGER DEFAULT -1,
    Hotbot        INTEGER DEFAULT -1,
    AllTheWeb     INTEGER DEFAULT -1,
    Alexa         INTEGER DEFAULT -1,
    Total         INTEGER DEFAULT -1,
    Yahoo         INTEGER DEFAULT -1,
    DMOZ          INTEGER DEFAULT -1,
    LookSmart     INTEGER DEFAULT -1,
    RegAvailable  INTEGER DEFAULT -1,
    ExpiryDate    TEXT DEFAULT NULL,
    Monitoring    INTEGER DEFAULT 0,
    Notes         TEXT DEFAULT NULL,
    SnapNamesReg  INTEGER DEFAULT -1
);
CREATE INDEX TempURL ON Temp (URL);

CREATE TABLE Main (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    URL           TEXT COLLATE NOCASE,
    MSN           INTEGER DEFAULT -1,
    Google        INTEGER DEFAULT -1,
    AOL           INTEGER DEFAULT -1,
    Altavista     INTEGER DEFAULT -1,
    Hotbot        INTEGER DEFAULT -1,
    AllTheWeb     INTEGER DEFAULT -1,
    Alexa         INTEGER DEFAULT -1,
    Total         INTEGER DEFAULT -1,
    Yahoo         INTEGER DEFAULT -1,
    DMOZ          INTEGER DEFAULT -1,
    LookSmart     INTEGER DEFAULT -1,
    RegAvailable  INTEGER DEFAULT -1,
    ExpiryDate    TEXT DEFAULT NULL,
    Monitoring    INTEGER DEFAULT 0,
    Notes         TEXT DEFAULT NULL,
    SnapNamesReg  INTEGER DEFAULT -1
);
CREATE INDEX MainURL ON Main (URL);

CREATE TABLE Filters (
    ID                   INTEGER PRIMARY KEY AUTOINCREMENT,
    Name                 TEXT COLLATE NOCASE,
    Zone                 TEXT DEFAULT '',
    Listed               INTEGER DEFAULT 0,
    RemoveStatus         INTEGER DEFAULT 0,
    RemoveStartDigit     INTEGER DEFAULT 0,
    RemoveStart          TEXT DEFAULT '',
    RemoveEnd            TEXT DEFAULT '',
    RemoveContain        TEXT DEFAULT '',
    RemoveExactly        TEXT DEFAULT '',
    RemoveNotStartDigit  INTEGER DEFAULT 0,
    RemoveNotStart       TEXT DEFAULT '',
    RemoveNotEnd         TEXT DEFAULT '',
    RemoveNotContain     TEXT DEFAULT '',
    EliminateRegistered  INTEGER DEFAULT 0,
    ExpireMoreThan       INTEGER DEFAULT 0
);

-- One row per engine or directory, stored in engine order (the program reads them in
-- the order of their ID).
CREATE TABLE Engines (
    ID               INTEGER PRIMARY KEY,
    Name             TEXT COLLATE NOCASE,
    Directory        INTEGER DEFAULT 0,
    Site             TEXT DEFAULT '',
    Query            TEXT DEFAULT '',
    QueryNext        TEXT DEFAULT '',
    Xstart           INTEGER DEFAULT 0,
    Xstep            INTEGER DEFAULT 0,
    QueryListed      TEXT DEFAULT '',
    ListedSearchFor  TEXT DEFAULT '',
    QueryLinkTo      TEXT DEFAULT '',
    SearchFor        TEXT DEFAULT '',
    SearchForNum     INTEGER DEFAULT 0,
    LinkToResPos     INTEGER DEFAULT 0
);
