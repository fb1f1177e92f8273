-- Typologies of the host's exchanger enumeration.
INSERT INTO Tbl_Tipologie (IdTipologia, Descrizione) VALUES (1, 'Single-phase exchanger')
;;
INSERT INTO Tbl_Tipologie (IdTipologia, Descrizione) VALUES (2, 'Desuperheater')
;;
INSERT INTO Tbl_Tipologie (IdTipologia, Descrizione) VALUES (3, 'Condenser')
;;
INSERT INTO Tbl_Tipologie (IdTipologia, Descrizione) VALUES (4, 'Evaporator')
;;
INSERT INTO Tbl_Tipologie (IdTipologia, Descrizione) VALUES (5, 'Steam heater')
;;
