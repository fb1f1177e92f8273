-- STANDARD archive of an early layout: models without port, copy and date columns, factor table
-- without header reduction, one model and one geometry without identifier.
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
  PlateChannel DOUBLE PRECISION, PlateAngle INTEGER,
  CH_Turbolento DOUBLE PRECISION, CH_Laminare DOUBLE PRECISION, Y_Turbolento DOUBLE PRECISION,
  Y_Laminare DOUBLE PRECISION, ReynoldsMinimo DOUBLE PRECISION)
;;
CREATE TABLE Tbl_FattoriScambiatori (IdFattoriScambiatore INTEGER PRIMARY KEY, Scambiatore VARCHAR(255),
  IdTipo INTEGER, IFreon INTEGER, HeatLoadGlobal DOUBLE PRECISION, HeatLoadGlobalHP DOUBLE PRECISION,
  UsaPol INTEGER, UsaPolHp INTEGER, GiaTarato BOOLEAN, GiaTaratoHp BOOLEAN, FFactor DOUBLE PRECISION)
;;
CREATE TABLE Tbl_TabellaPolinomiali (Descrizione VARCHAR(255), TipoLamiera VARCHAR(10), IFreon INTEGER,
  B01 DOUBLE PRECISION, B02 DOUBLE PRECISION)
;;
INSERT INTO Tbl_Tipologie VALUES (1, 'Single-phase exchanger'), (3, 'Condenser'), (4, 'Evaporator')
;;
INSERT INTO Tbl_Costruttori VALUES (1, 'Rossi & Figli ''Nord''')
;;
INSERT INTO Tbl_Serie VALUES (1, 'OldSeries', 1)
;;
INSERT INTO Tbl_RelazioneSerieTipologia VALUES (1, 3)
;;
INSERT INTO Tbl_Lamiere VALUES
  (1, 'OLD-20', 1, 3, '5d0c8a34-0d1e-4c55-9a0e-1b2c3d4e5f60', 20, 1, 1, 1, 0, NULL),
  (2, 'OLD-40', 1, 3, NULL, 40, 1, 1, 1, 0, NULL),
  (3, 'OLD-60', 1, 3, '', 60, 1, 1, 1, 0, NULL)
;;
INSERT INTO Tbl_GeometrieLamiera VALUES
  (1, 'G-OLD', 'COND', 1, NULL, 0.05, 0.4, 310.0, 110.0, 2.0, 60, 0.3, 0.9, 0.6, 15.0, 300.0)
;;
INSERT INTO Tbl_FattoriScambiatori VALUES (1, 'OLD-20', 3, 103, 1.0, 1.0, 1, 0, TRUE, FALSE, 0.0)
;;
