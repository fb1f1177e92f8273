-- CUSTOMER archive of an early layout: factor flags are Booleans, no parameter or superheat
-- table, geometries without correlation columns, manufacturers without method column.
CREATE TABLE Tbl_Tipologie (IdTipologia INTEGER PRIMARY KEY, Descrizione VARCHAR(255))
;;
CREATE TABLE Tbl_Costruttori (IdCostruttore INTEGER PRIMARY KEY, Costruttore VARCHAR(255))
;;
CREATE TABLE Tbl_Serie (IdSerie INTEGER PRIMARY KEY, Serie VARCHAR(255), IdCostruttore INTEGER)
;;
CREATE TABLE Tbl_RelazioneSerieTipologia (IdSerie INTEGER, IdTipologia INTEGER)
;;
CREATE TABLE Tbl_Lamiere (IDEvPlate INTEGER PRIMARY KEY, Description VARCHAR(255), IdSerie INTEGER, IdTipo INTEGER,
  PlateUID VARCHAR(64), PlateNumber INTEGER, NumberOfPassagesP INTEGER, NumberOfPassagesS INTEGER,
  IdGeometriaLamiera INTEGER, UsaScript INTEGER, FileScript VARCHAR(255))
;;
CREATE TABLE Tbl_GeometrieLamiera (IdGeometriaLamiera INTEGER PRIMARY KEY, Descrizione VARCHAR(255),
  TipoLamiera VARCHAR(10), IdSerie INTEGER, PlateGeometryUID VARCHAR(64), PlateSurface DOUBLE PRECISION,
  PlateThickness DOUBLE PRECISION, PlateLenght DOUBLE PRECISION, PlateWidth DOUBLE PRECISION,
  PlateChannel DOUBLE PRECISION, PlateAngle INTEGER)
;;
CREATE TABLE Tbl_FattoriScambiatori (IdFattoriScambiatore INTEGER PRIMARY KEY, Scambiatore VARCHAR(255),
  IdTipo INTEGER, IFreon INTEGER, HeatLoadGlobal DOUBLE PRECISION, HeatLoadGlobalHP DOUBLE PRECISION,
  UsaPol BOOLEAN, UsaPolHP BOOLEAN, GiaTarato BOOLEAN, GiaTaratoHp BOOLEAN)
;;
CREATE TABLE Tbl_TabellaPolinomiali (Descrizione VARCHAR(255), TipoLamiera VARCHAR(10), IFreon INTEGER,
  B01 DOUBLE PRECISION, B02 DOUBLE PRECISION)
;;
INSERT INTO Tbl_Tipologie VALUES (1, 'Single-phase exchanger'), (3, 'Condenser'), (4, 'Evaporator')
;;
INSERT INTO Tbl_Costruttori VALUES (1, 'Rossi & Figli ''Nord''')
;;
INSERT INTO Tbl_Lamiere VALUES (7, 'MINE-30', 1, 4, NULL, 30, 1, 1, -1, 0, NULL)
;;
INSERT INTO Tbl_FattoriScambiatori VALUES
  (1, 'C-A', 3, 103, 1.0, 1.0, TRUE, TRUE, TRUE, FALSE),
  (2, 'C-B', 3, 101, 1.0, 1.0, FALSE, TRUE, FALSE, FALSE),
  (3, 'E-A', 4, 103, 0.9, 0.9, TRUE, FALSE, TRUE, TRUE),
  (4, 'F-A', 1, 1, 1.1, 1.1, TRUE, TRUE, FALSE, FALSE),
  (5, 'E-B', 4, 104, 1.0, 1.0, FALSE, FALSE, FALSE, FALSE)
;;
