INSERT INTO TblPreco (Categoria, Valor, Dias, Multa) VALUES ('LANÇAMENTO', 850, 1, 300), ('COMUM', 500, 2, 150), ('PROMOÇÃO', 200, 3, 100)
