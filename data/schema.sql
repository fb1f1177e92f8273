-- Archive layout, current version. Runs unchanged on SQLite and on PostgreSQL.
-- Statements are separated by a line holding only ";;" so that bodies may contain ";".
-- Both archives (STANDARD and CUSTOMER) are created from this file.

CREATE TABLE Tbl_Tipologie (
  IdTipologia INTEGER PRIMARY KEY,
  Descrizione VARCHAR(255)
)
;;
CREATE TABLE Tbl_Costruttori (
  IdCostruttore INTEGER PRIMARY KEY,
  Costruttore VARCHAR(255),
  MetodoUk INTEGER DEFAULT 0
)
;;
CREATE TABLE Tbl_Serie (
  IdSerie INTEGER PRIMARY KEY,
  Serie VARCHAR(255),
  IdCostruttore INTEGER
)
;;
CREATE TABLE Tbl_RelazioneSerieTipologia (
  IdSerie INTEGER,
  IdTipologia INTEGER
)
;;
-- One link per pair, also when several users of a shared archive link the same series at once.
CREATE UNIQUE INDEX UX_RelazioneSerieTipologia ON Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia)
;;
CREATE TABLE Tbl_Lamiere (
  IDEvPlate INTEGER PRIMARY KEY,
  Description VARCHAR(255),
  IdSerie INTEGER,
  IdTipo INTEGER,
  PlateUID VARCHAR(64),
  PlateNumber INTEGER,
  NumberOfPassagesP INTEGER,
  NumberOfPassagesS INTEGER,
  IdGeometriaLamiera INTEGER,
  UsaScript INTEGER,
  FileScript VARCHAR(255),
  PortMin DOUBLE PRECISION DEFAULT 0,
  PortMax DOUBLE PRECISION DEFAULT 0,
  OriginalGUID VARCHAR(36),
  LastModified VARCHAR(16),
  OriginalLastModified VARCHAR(16)
)
;;
-- The browser lists the models of one series at a time.
CREATE INDEX IX_Lamiere_Serie ON Tbl_Lamiere (IdSerie, IdTipo)
;;
CREATE TABLE Tbl_GeometrieLamiera (
  IdGeometriaLamiera INTEGER PRIMARY KEY,
  Descrizione VARCHAR(255),
  TipoLamiera VARCHAR(10),
  IdSerie INTEGER,
  PlateGeometryUID VARCHAR(64),
  PlateSurface DOUBLE PRECISION,
  PlateThickness DOUBLE PRECISION,
  PlateLenght DOUBLE PRECISION,
  PlateWidth DOUBLE PRECISION,
  PlateChannel DOUBLE PRECISION,
  PlateAngle INTEGER,
  PrimaryInletConnection DOUBLE PRECISION,
  SecondaryInletConnection DOUBLE PRECISION,
  PrimaryOutletConnection DOUBLE PRECISION,
  SecondaryOutletConnection DOUBLE PRECISION,
  CH_Turbolento DOUBLE PRECISION DEFAULT 0,
  CH_Laminare DOUBLE PRECISION DEFAULT 0,
  Y_Turbolento DOUBLE PRECISION DEFAULT 0,
  Y_Laminare DOUBLE PRECISION DEFAULT 0,
  ReynoldsMinimo DOUBLE PRECISION DEFAULT 0,
  CH_Turbolento_fa DOUBLE PRECISION,
  CH_Laminare_fa DOUBLE PRECISION,
  Y_Turbolento_fa DOUBLE PRECISION,
  Y_Laminare_fa DOUBLE PRECISION
)
;;
CREATE TABLE Tbl_TabellaPolinomiali (
  Descrizione VARCHAR(255),
  TipoLamiera VARCHAR(10),
  IFreon INTEGER,
  B01 DOUBLE PRECISION, B02 DOUBLE PRECISION, B03 DOUBLE PRECISION, B04 DOUBLE PRECISION,
  B05 DOUBLE PRECISION, B06 DOUBLE PRECISION, B07 DOUBLE PRECISION, B08 DOUBLE PRECISION,
  B09 DOUBLE PRECISION, B010 DOUBLE PRECISION, B011 DOUBLE PRECISION, B012 DOUBLE PRECISION
)
;;
CREATE TABLE Tbl_TabellaParametri (
  IdTableParametri INTEGER PRIMARY KEY,
  Descrizione VARCHAR(255),
  Ifreon INTEGER DEFAULT 0,
  Nlamiere DOUBLE PRECISION DEFAULT 0,
  X1 DOUBLE PRECISION DEFAULT 0,
  Y1 DOUBLE PRECISION DEFAULT 0,
  R DOUBLE PRECISION DEFAULT 0,
  C0 DOUBLE PRECISION DEFAULT 1,
  C1 DOUBLE PRECISION DEFAULT 0,
  C2 DOUBLE PRECISION DEFAULT 0,
  D0 DOUBLE PRECISION DEFAULT 1,
  D1 DOUBLE PRECISION DEFAULT 0,
  E0 DOUBLE PRECISION DEFAULT 1,
  E1 DOUBLE PRECISION DEFAULT 0,
  TipoLamiera VARCHAR(10)
)
;;
CREATE TABLE Tbl_TabellaSurriscaldamento (
  IdTableSurr INTEGER PRIMARY KEY,
  Descrizione VARCHAR(255),
  Ifreon INTEGER DEFAULT 0,
  TipoLamiera VARCHAR(10),
  Diffmin DOUBLE PRECISION DEFAULT 1,
  Diffmax DOUBLE PRECISION DEFAULT 0,
  D0 DOUBLE PRECISION DEFAULT 1,
  D1 DOUBLE PRECISION DEFAULT 0
)
;;
CREATE TABLE Tbl_FattoriScambiatori (
  IdFattoriScambiatore INTEGER PRIMARY KEY,
  Scambiatore VARCHAR(255),
  IdTipo INTEGER,
  IFreon INTEGER,
  HeatLoadGlobal DOUBLE PRECISION,
  HeatLoadGlobalHP DOUBLE PRECISION,
  HeatTransferCoefPT DOUBLE PRECISION,
  HeatTransferCoefST DOUBLE PRECISION,
  FrictionCoefPT DOUBLE PRECISION,
  FrictionCoefST DOUBLE PRECISION,
  HeatTransferCoefPL DOUBLE PRECISION,
  HeatTransferCoefSL DOUBLE PRECISION,
  FrictionCoefPL DOUBLE PRECISION,
  FrictionCoefSL DOUBLE PRECISION,
  HeatTransferCoefPTHp DOUBLE PRECISION,
  HeatTransferCoefSTHp DOUBLE PRECISION,
  FrictionCoefPTHp DOUBLE PRECISION,
  FrictionCoefSTHp DOUBLE PRECISION,
  HeatTransferCoefPLHp DOUBLE PRECISION,
  HeatTransferCoefSLHp DOUBLE PRECISION,
  FrictionCoefPLHp DOUBLE PRECISION,
  FrictionCoefSLHp DOUBLE PRECISION,
  FatCorDtml DOUBLE PRECISION,
  UsaPol INTEGER DEFAULT 0,
  UsaPolHp INTEGER DEFAULT 0,
  GiaTarato BOOLEAN,
  GiaTaratoHp BOOLEAN,
  RiduzioneAreaCollettori DOUBLE PRECISION DEFAULT 0,
  FFactor DOUBLE PRECISION DEFAULT 0
)
;;
-- Property catalogue shown by the host for the module's objects.
CREATE TABLE Tbl_PropertyGroup (
  IdGroup INTEGER PRIMARY KEY,
  Interface VARCHAR(64),
  GroupName VARCHAR(64),
  LvlVisualizzazione INTEGER DEFAULT 0,
  Ordine INTEGER DEFAULT 0
)
;;
CREATE TABLE Tbl_Properties (
  IdProperty INTEGER PRIMARY KEY,
  IdGroup INTEGER,
  ClassName VARCHAR(64),
  Descrizione VARCHAR(255),
  Description VARCHAR(255),
  CanRead BOOLEAN,
  CanWrite BOOLEAN,
  LvlVisualizzazione INTEGER DEFAULT 0,
  TipoScambiatore INTEGER DEFAULT 0,
  Ordine INTEGER DEFAULT 0
)
;;
-- Stored queries are views; their parameters are view columns listed here, matched by equality.
CREATE TABLE Sys_QueryParameters (
  QueryName VARCHAR(64),
  ParamName VARCHAR(64),
  ParamOrder INTEGER
)
;;
CREATE VIEW QLoadScambiatoreLamiere AS
SELECT Tbl_Lamiere.IdTipo, Tbl_Costruttori.Costruttore, Tbl_Serie.Serie, Tbl_Lamiere.Description,
       Tbl_Lamiere.IdGeometriaLamiera, Tbl_Lamiere.PlateNumber, Tbl_Lamiere.NumberOfPassagesP,
       Tbl_Lamiere.NumberOfPassagesS, Tbl_Lamiere.FileScript, Tbl_Lamiere.UsaScript,
       Tbl_Costruttori.MetodoUk,
       Tbl_Costruttori.IdCostruttore AS ICos, Tbl_Serie.IdSerie AS ISer, Tbl_Lamiere.IDEvPlate AS IScamb
FROM (Tbl_Lamiere INNER JOIN Tbl_Serie ON Tbl_Lamiere.IdSerie = Tbl_Serie.IdSerie)
     INNER JOIN Tbl_Costruttori ON Tbl_Serie.IdCostruttore = Tbl_Costruttori.IdCostruttore
;;
INSERT INTO Sys_QueryParameters (QueryName, ParamName, ParamOrder) VALUES ('QLoadScambiatoreLamiere', 'ICos', 1)
;;
INSERT INTO Sys_QueryParameters (QueryName, ParamName, ParamOrder) VALUES ('QLoadScambiatoreLamiere', 'ISer', 2)
;;
INSERT INTO Sys_QueryParameters (QueryName, ParamName, ParamOrder) VALUES ('QLoadScambiatoreLamiere', 'IScamb', 3)
;;
CREATE VIEW QProperties AS
SELECT Tbl_Properties.TipoScambiatore AS TipoScambiatore,
       Tbl_PropertyGroup.GroupName AS GroupName,
       Tbl_PropertyGroup.LvlVisualizzazione AS "Tbl_PropertyGroup.LvlVisualizzazione",
       Tbl_Properties.LvlVisualizzazione AS "Tbl_Properties.LvlVisualizzazione",
       Tbl_Properties.ClassName AS ClassName,
       Tbl_Properties.Descrizione AS Descrizione,
       Tbl_Properties.Description AS Description,
       Tbl_Properties.CanRead AS CanRead,
       Tbl_Properties.CanWrite AS CanWrite,
       Tbl_PropertyGroup.Interface AS Interface,
       Tbl_PropertyGroup.Ordine AS GroupOrder,
       Tbl_Properties.Ordine AS PropertyOrder
FROM Tbl_Properties INNER JOIN Tbl_PropertyGroup ON Tbl_Properties.IdGroup = Tbl_PropertyGroup.IdGroup
;;
INSERT INTO Sys_QueryParameters (QueryName, ParamName, ParamOrder) VALUES ('QProperties', 'Interface', 1)
;;
