-- CUSTOMER archive of a later layout: integer factor flags but an empty factor table, a parameter
-- table without its D and E columns, no superheat table.
CREATE TABLE Tbl_Tipologie (IdTipologia INTEGER PRIMARY KEY, Descrizione VARCHAR(255))
;;
CREATE TABLE Tbl_Costruttori (IdCostruttore INTEGER PRIMARY KEY, Costruttore VARCHAR(255), MetodoUk INTEGER DEFAULT 0)
;;
CREATE TABLE Tbl_Serie (IdSerie INTEGER PRIMARY KEY, Serie VARCHAR(255), IdCostruttore INTEGER)
;;
CREATE TABLE Tbl_RelazioneSerieTipologia (IdSerie INTEGER, IdTipologia INTEGER)
;;
CREATE TABLE Tbl_Lamiere (IDEvPlate INTEGER PRIMARY KEY, Description VARCHAR(255), IdSerie INTEGER, IdTipo INTEGER,
  PlateUID VARCHAR(64), PlateNumber INTEGER, NumberOfPassagesP INTEGER, NumberOfPassagesS INTEGER,
  IdGeometriaLamiera INTEGER, UsaScript INTEGER, FileScript VARCHAR(255), PortMin DOUBLE PRECISION DEFAULT 0)
;;
CREATE TABLE Tbl_GeometrieLamiera (IdGeometriaLamiera INTEGER PRIMARY KEY, Descrizione VARCHAR(255),
  TipoLamiera VARCHAR(10), IdSerie INTEGER, PlateGeometryUID VARCHAR(64), PlateSurface DOUBLE PRECISION,
  PlateThickness DOUBLE PRECISION, PlateLenght DOUBLE PRECISION, PlateWidth DOUBLE PRECISION,
  PlateChannel DOUBLE PRECISION, PlateAngle INTEGER, CH_Turbolento DOUBLE PRECISION DEFAULT 0)
;;
CREATE TABLE Tbl_FattoriScambiatori (IdFattoriScambiatore INTEGER PRIMARY KEY, Scambiatore VARCHAR(255),
  IdTipo INTEGER, IFreon INTEGER, HeatLoadGlobal DOUBLE PRECISION, HeatLoadGlobalHP DOUBLE PRECISION,
  UsaPol INTEGER DEFAULT 0, UsaPolHp INTEGER DEFAULT 0, GiaTarato BOOLEAN, GiaTaratoHp BOOLEAN,
  FFactor DOUBLE PRECISION DEFAULT 0)
;;
CREATE TABLE Tbl_TabellaParametri (IdTableParametri INTEGER PRIMARY KEY, Descrizione VARCHAR(255),
  Ifreon INTEGER DEFAULT 0, Nlamiere DOUBLE PRECISION DEFAULT 0, X1 DOUBLE PRECISION DEFAULT 0,
  Y1 DOUBLE PRECISION DEFAULT 0, R DOUBLE PRECISION DEFAULT 0, C0 DOUBLE PRECISION DEFAULT 1,
  C1 DOUBLE PRECISION DEFAULT 0, C2 DOUBLE PRECISION DEFAULT 0, TipoLamiera VARCHAR(10))
;;
CREATE TABLE Tbl_TabellaPolinomiali (Descrizione VARCHAR(255), TipoLamiera VARCHAR(10), IFreon INTEGER,
  B01 DOUBLE PRECISION, B02 DOUBLE PRECISION)
;;
INSERT INTO Tbl_Tipologie VALUES (1, 'Single-phase exchanger'), (3, 'Condenser'), (4, 'Evaporator')
;;
INSERT INTO Tbl_TabellaParametri (IdTableParametri, Descrizione, Ifreon, Nlamiere, X1, Y1, R, TipoLamiera)
  VALUES (1, 'G-NEW', 103, 20.0, 1000.0, 2500.0, 0.7, 'EVAP')
;;
