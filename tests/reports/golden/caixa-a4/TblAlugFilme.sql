INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES (1, 1, 'O ÚLTIMO VOO'), (1, 2, 'CASA DE PRAIA'), (1, 3, 'DESENHO ANTIGO'), (2, 2, 'CASA DE PRAIA'), (3, 1, 'O ÚLTIMO VOO')
